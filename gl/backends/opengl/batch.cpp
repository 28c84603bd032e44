/*
 * Maps a batch's primitive and index types to GL enums and checks tessellation and
 * primitive-restart support on first need.
 */
#include "gl/backends/opengl/batch.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_enums.h"

namespace Qel::GL {

OpenGLBatch::OpenGLBatch(PrimitiveType type):
  gl_primitive{get_gl_primitive_type(type)},
  gl_index_type{GL_UNSIGNED_SHORT}
{
  if (type == PATCHES) {
    // A failed check throws and leaves the static unbuilt, so the next batch of patches checks
    // again.
    static const RequireOnce check{ARB_tessellation_shader};
  }
}

void OpenGLBatch::set_index_type(DataType type) {
  gl_index_type = get_gl_type(type);
}

bool OpenGLBatch::check_restart(bool require) {
  if (require) {
    static const RequireOnce check{QEL_primitive_restart};
  }
  return static_cast<bool>(QEL_primitive_restart);
}

}  // namespace Qel::GL
