/*
 * Keeps a growable list of GL query object names, all of one target. The constructor fixes the
 * target and checks the extensions, resize creates or deletes names only at the tail, and
 * get_result reads one query back.
 */
#include "gl/backends/opengl/query_pool.h"

#include <stdexcept>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"

namespace Qel::GL {

OpenGLQueryPool::OpenGLQueryPool(QueryType type):
  target(get_gl_query_type(type))
{
  static const RequireOnce occlusion{ARB_occlusion_query};
  static const RequireOnce any_samples{ARB_occlusion_query2};
}

OpenGLQueryPool::OpenGLQueryPool(OpenGLQueryPool &&other) noexcept:
  target(other.target),
  queries(std::move(other.queries))
{
  // The cleared vector leaves the moved-from destructor nothing to delete.
  other.queries.clear();
}

OpenGLQueryPool::~OpenGLQueryPool() {
  if (!Device::find_current())
    return;
  glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
}

void OpenGLQueryPool::resize(unsigned n) {
  const std::size_t m = queries.size();
  if (n < m) {
    // Shrinking from 5 to 3 deletes the names at indices 3 and 4.
    glDeleteQueries(static_cast<GLsizei>(m - n), queries.data() + n);
    queries.resize(n);
  } else if (n > m) {
    queries.resize(n, 0);
    glGenQueries(static_cast<GLsizei>(n - m), queries.data() + m);
  }
}

std::uint32_t OpenGLQueryPool::get_result(unsigned i) const {
  if (i >= queries.size())
    throw std::out_of_range("OpenGLQueryPool::get_result");
  GLuint value = 0;
  glGetQueryObjectuiv(queries[i], GL_QUERY_RESULT, &value);
  return value;
}

}  // namespace Qel::GL
