#ifndef QEL_GL_BACKENDS_OPENGL_QUERY_POOL_H
#define QEL_GL_BACKENDS_OPENGL_QUERY_POOL_H

#include <cstdint>
#include <vector>
#include "core/noncopyable.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/query_type.h"

namespace Qel::GL {

// The GL query objects of a query pool, one per query number, all of one target. Only
// a size change creates or deletes objects, and only at the end of the list.
class OpenGLQueryPool: public NonCopyable {
public:
  // Waits until the GPU has finished the queried drawing. For occlusion, 1 when some
  // sample passed between the begin and the end of query i, else 0. std::out_of_range
  // "OpenGLQueryPool::get_result" for an index past the pool.
  std::uint32_t get_result(unsigned i) const;

  GLenumValue get_target() const { return target; }
  std::uint32_t get_query(unsigned i) const { return queries[i]; }
  unsigned get_query_count() const { return static_cast<unsigned>(queries.size()); }

protected:
  // std::invalid_argument "get_gl_query_type" for a type other than occlusion; then
  // requires GL_ARB_occlusion_query and GL_ARB_occlusion_query2.
  explicit OpenGLQueryPool(QueryType);
  OpenGLQueryPool(OpenGLQueryPool &&other) noexcept;
  ~OpenGLQueryPool() override;

  // Deletes the objects from n on, or creates the missing ones; names below n stay.
  void resize(unsigned n);

private:
  GLenumValue target;
  std::vector<std::uint32_t> queries;
};

}  // namespace Qel::GL

#endif
