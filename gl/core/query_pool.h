#ifndef QEL_GL_CORE_QUERY_POOL_H
#define QEL_GL_CORE_QUERY_POOL_H

#include "core/noncopyable.h"
#include "gl/backends/opengl/query_pool.h"
#include "gl/core/query_type.h"

namespace Qel::GL {

class Renderer;

// A numbered set of GPU queries of one type. The occlusion-culled scene keeps one query
// per member and draws a member only when its query saw a sample pass. Queries are begun
// and ended through the commands, so that they enclose exactly the draws in between; the
// result of query i is get_result(i).
class QueryPool: public OpenGLQueryPool {
public:
  class Activate;

  // Requires GL_ARB_occlusion_query and GL_ARB_occlusion_query2.
  QueryPool(QueryType, unsigned size);
  QueryPool(QueryPool &&) noexcept = default;

  void resize(unsigned n);
  unsigned get_size() const { return size; }
  QueryType get_type() const { return type; }

private:
  QueryType type;
  unsigned size = 0;
};

// Query i of the pool encloses the draws made while this object lives.
class QueryPool::Activate: public NonCopyable {
public:
  // std::out_of_range "OpenGLCommands::begin_query" for an index past the pool.
  Activate(Renderer &renderer, QueryPool &pool, unsigned index);
  ~Activate() override;

private:
  Renderer &renderer;
  QueryPool &pool;
  unsigned index;
};

}  // namespace Qel::GL

#endif
