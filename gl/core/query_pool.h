#ifndef QEL_GL_CORE_QUERY_POOL_H
#define QEL_GL_CORE_QUERY_POOL_H

#include "gl/backends/opengl/query_pool.h"
#include "gl/core/query_type.h"

namespace Qel::GL {

// A numbered set of GPU queries of one type. The occlusion-culled scene keeps one query
// per member and draws a member only when its query saw a sample pass. Queries are begun
// and ended through the commands, so that they enclose exactly the draws in between; the
// result of query i is get_result(i).
class QueryPool: public OpenGLQueryPool {
public:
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

}  // namespace Qel::GL

#endif
