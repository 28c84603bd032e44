/*
 * Allocates and fills the one-dimensional GL texture behind Texture1D. allocate makes the object
 * if needed and gives every level storage: immutable storage when the texture storage extension
 * exists, else one glTexImage1D per level. sub_image writes a span of one level. Both use named
 * calls with direct state access, and otherwise bind on the scratch unit first.
 */
#include "gl/backends/opengl/texture_1d.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/texture_1d.h"

namespace Qel::GL {

namespace {

const Texture1D &front(const OpenGLTexture1D &texture) {
  return static_cast<const Texture1D &>(texture);
}

}  // namespace

OpenGLTexture1D::OpenGLTexture1D():
  Texture(GL_TEXTURE_1D)
{
  static const RequireOnce check{QEL_texture1D};
}

void OpenGLTexture1D::allocate() {
  if (!id)
    create();
  const Texture1D &self = front(*this);
  auto internal = get_gl_pixelformat(storage_format);
  auto n = static_cast<GLsizei>(levels);
  auto w = static_cast<GLsizei>(self.get_width());
  if (ARB_texture_storage) {
    if (ARB_direct_state_access) {
      glTextureStorage1D(id, n, internal, w);
    } else {
      bind_scratch();
      glTexStorage1D(target, n, internal, w);
    }
  } else {
    bind_scratch();
    GLenum fmt = get_upload_format();
    GLenum type = get_upload_type();
    // The mutable path caps sampling at the last allocated level. For example, 4 levels give a
    // maximum of 3, so the levels never made do not leave the texture incomplete.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, n - 1);
    for (unsigned level = 0; level < levels; ++level)
      glTexImage1D(target, static_cast<GLint>(level), static_cast<GLint>(internal),
                   static_cast<GLsizei>(self.get_level_size(level)), 0, fmt, type, nullptr);
  }
  apply_swizzle();
}

void OpenGLTexture1D::sub_image(unsigned level, unsigned x, unsigned w, const void *data) {
  GLenum fmt = get_upload_format();
  GLenum type = get_upload_type();
  if (ARB_direct_state_access) {
    glTextureSubImage1D(id, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLsizei>(w), fmt, type, data);
  } else {
    bind_scratch();
    glTexSubImage1D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLsizei>(w), fmt, type, data);
  }
}

}  // namespace Qel::GL
