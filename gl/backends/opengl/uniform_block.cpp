/*
 * Checks the driver extensions on first construction: shader objects always, and uniform buffer
 * objects on the first buffer-backed block.
 */
#include "gl/backends/opengl/uniform_block.h"

#include "gl/backends/opengl/extensions.h"

namespace Qel::GL {

OpenGLUniformBlock::OpenGLUniformBlock(bool buffer_backed) {
  static const RequireOnce check_shaders{ARB_shader_objects};
  if (buffer_backed) {
    static const RequireOnce check_buffers{ARB_uniform_buffer_object};
  }
}

}  // namespace Qel::GL
