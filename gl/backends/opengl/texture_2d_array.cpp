#include "gl/backends/opengl/texture_2d_array.h"

#include "gl/backends/opengl/extensions.h"

namespace Qel::GL {

namespace {

// Checked before the texture base is built, so that a missing feature creates nothing.
std::uint32_t checked_target() {
  static const RequireOnce check{EXT_texture_array};
  return GL_TEXTURE_2D_ARRAY;
}

}  // namespace

OpenGLTexture2DArray::OpenGLTexture2DArray():
  Texture3D(checked_target())
{ }

}  // namespace Qel::GL
