/*
 * Allocates and fills the cube-map GL texture behind TextureCube, whose faces are squares of one
 * size. allocate gives each level of all six faces storage. It uses a single 2D storage call when
 * texture storage exists, else one glTexImage2D per face per level. sub_image writes a rectangle
 * of one face. The first cube made turns on seamless filtering across faces when the driver
 * supports it.
 */
#include "gl/backends/opengl/texture_cube.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/texture_cube.h"

namespace Qel::GL {

namespace {

// This is set once the first cube enables GL_TEXTURE_CUBE_MAP_SEAMLESS, so later cubes skip the
// glEnable.
bool seamless_enabled = false;

const TextureCube &front(const OpenGLTextureCube &texture) {
  return static_cast<const TextureCube &>(texture);
}

}  // namespace

OpenGLTextureCube::OpenGLTextureCube():
  Texture(GL_TEXTURE_CUBE_MAP)
{
  static const RequireOnce check{ARB_texture_cube_map};
  if (ARB_seamless_cube_map && !seamless_enabled) {
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    seamless_enabled = true;
  }
}

void OpenGLTextureCube::allocate() {
  if (!id)
    create();
  const TextureCube &self = front(*this);
  auto internal = get_gl_pixelformat(storage_format);
  auto n = static_cast<GLsizei>(levels);
  auto size = static_cast<GLsizei>(self.get_size());
  if (ARB_texture_storage) {
    if (ARB_direct_state_access) {
      glTextureStorage2D(id, n, internal, size, size);
    } else {
      bind_scratch();
      glTexStorage2D(target, n, internal, size, size);
    }
  } else {
    bind_scratch();
    GLenum fmt = get_upload_format();
    GLenum type = get_upload_type();
    for (unsigned level = 0; level < levels; ++level) {
      auto s = static_cast<GLsizei>(self.get_level_size(level));
      // Faces 0 to 5 map through get_gl_cube_face, so a cube with 6 levels makes 36 calls.
      for (unsigned face = 0; face < 6; ++face)
        glTexImage2D(get_gl_cube_face(face), static_cast<GLint>(level), static_cast<GLint>(internal), s, s, 0, fmt,
                     type, nullptr);
    }
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, n - 1);
  }
  apply_swizzle();
}

void OpenGLTextureCube::sub_image(unsigned face, unsigned level, unsigned x, unsigned y, unsigned w, unsigned h,
                                  const void *data) {
  GLenum fmt = get_upload_format();
  GLenum type = get_upload_type();
  if (ARB_direct_state_access) {
    // Direct state access addresses a cube as six layers, so the face goes in as the z offset with
    // a depth of 1.
    glTextureSubImage3D(id, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLint>(face), static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1, fmt, type, data);
  } else {
    bind_scratch();
    glTexSubImage2D(get_gl_cube_face(face), static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(w), static_cast<GLsizei>(h), fmt, type, data);
  }
}

}  // namespace Qel::GL
