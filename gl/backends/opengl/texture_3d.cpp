/*
 * Allocates and fills GL textures addressed as boxes: the 3D target, or the 2D-array target
 * through the second constructor. is_array tells the two apart by target. allocate gives every
 * level storage, immutable when available, else one glTexImage3D per level with the max level
 * capped afterwards. sub_image writes a box of one level; for arrays, z and depth count layers.
 */
#include "gl/backends/opengl/texture_3d.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/texture_3d.h"

namespace Qel::GL {

namespace {

const Texture3D &front(const OpenGLTexture3D &texture) {
  return static_cast<const Texture3D &>(texture);
}

}  // namespace

OpenGLTexture3D::OpenGLTexture3D():
  Texture(GL_TEXTURE_3D)
{
  static const RequireOnce check{EXT_texture3D};
}

OpenGLTexture3D::OpenGLTexture3D(std::uint32_t t):
  Texture(t)
{ }

bool OpenGLTexture3D::is_array() const {
  return target == GL_TEXTURE_2D_ARRAY;
}

void OpenGLTexture3D::allocate() {
  if (!id)
    create();
  const Texture3D &self = front(*this);
  auto internal = get_gl_pixelformat(storage_format);
  auto n = static_cast<GLsizei>(levels);
  // The storage call takes the level-0 sizes and GL derives the rest. The mutable path needs each
  // level's own size from get_level_size.
  if (ARB_texture_storage) {
    auto w = static_cast<GLsizei>(self.get_width());
    auto h = static_cast<GLsizei>(self.get_height());
    auto d = static_cast<GLsizei>(self.get_depth());
    if (ARB_direct_state_access) {
      glTextureStorage3D(id, n, internal, w, h, d);
    } else {
      bind_scratch();
      glTexStorage3D(target, n, internal, w, h, d);
    }
  } else {
    bind_scratch();
    GLenum fmt = get_upload_format();
    GLenum type = get_upload_type();
    for (unsigned level = 0; level < levels; ++level) {
      auto size = self.get_level_size(level);
      glTexImage3D(target, static_cast<GLint>(level), static_cast<GLint>(internal), static_cast<GLsizei>(size.width),
                   static_cast<GLsizei>(size.height), static_cast<GLsizei>(size.depth), 0, fmt, type, nullptr);
    }
    // With 5 levels the max level becomes 4, so sampling never reaches a level that was not made.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, n - 1);
  }
  apply_swizzle();
}

void OpenGLTexture3D::sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned w, unsigned h, unsigned d,
                                const void *data) {
  GLenum fmt = get_upload_format();
  GLenum type = get_upload_type();
  if (ARB_direct_state_access) {
    glTextureSubImage3D(id, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLint>(z), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                        static_cast<GLsizei>(d), fmt, type, data);
  } else {
    bind_scratch();
    glTexSubImage3D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLint>(z), static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(d),
                    fmt, type, data);
  }
}

}  // namespace Qel::GL
