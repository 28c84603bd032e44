/*
 * Backs Texture2D with a GL 2D texture. allocate gives every level storage, immutable when
 * available, else one glTexImage2D per level. sub_image writes a rectangle, and unload deletes the
 * object so a later allocate makes a new one. AsyncTransfer stages one rectangle in a mapped
 * buffer: allocate maps memory of the transfer's size for a loader to fill. finalize then unmaps
 * it and has sub_image read it through the pixel-unpack binding.
 */
#include "gl/backends/opengl/texture_2d.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/buffer.h"
#include "gl/core/texture_2d.h"

namespace Qel::GL {

namespace {

const Texture2D &front(const OpenGLTexture2D &texture) {
  return static_cast<const Texture2D &>(texture);
}

}  // namespace

OpenGLTexture2D::OpenGLTexture2D():
  Texture(GL_TEXTURE_2D)
{ }

OpenGLTexture2D::~OpenGLTexture2D() = default;

void OpenGLTexture2D::allocate() {
  if (!id)
    create();
  const Texture2D &self = front(*this);
  auto internal = get_gl_pixelformat(storage_format);
  auto n = static_cast<GLsizei>(levels);
  auto w = static_cast<GLsizei>(self.get_width());
  auto h = static_cast<GLsizei>(self.get_height());
  if (ARB_texture_storage) {
    if (ARB_direct_state_access) {
      glTextureStorage2D(id, n, internal, w, h);
    } else {
      bind_scratch();
      glTexStorage2D(target, n, internal, w, h);
    }
  } else {
    bind_scratch();
    GLenum fmt = get_upload_format();
    GLenum type = get_upload_type();
    // Capping the max level at n − 1 (3 for 4 levels) keeps the texture complete with only n
    // levels made.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, n - 1);
    for (unsigned level = 0; level < levels; ++level) {
      auto size = self.get_level_size(level);
      glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(internal), static_cast<GLsizei>(size.width),
                   static_cast<GLsizei>(size.height), 0, fmt, type, nullptr);
    }
  }
  apply_swizzle();
}

void OpenGLTexture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void *data) {
  GLenum fmt = get_upload_format();
  GLenum type = get_upload_type();
  if (ARB_direct_state_access) {
    glTextureSubImage2D(id, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLsizei>(w), static_cast<GLsizei>(h), fmt, type, data);
  } else {
    bind_scratch();
    glTexSubImage2D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(w), static_cast<GLsizei>(h), fmt, type, data);
  }
}

void OpenGLTexture2D::unload() {
  delete_object();
}

OpenGLTexture2D::AsyncTransfer::AsyncTransfer() = default;
OpenGLTexture2D::AsyncTransfer::AsyncTransfer(AsyncTransfer &&) noexcept = default;
OpenGLTexture2D::AsyncTransfer &OpenGLTexture2D::AsyncTransfer::operator=(AsyncTransfer &&) noexcept = default;
OpenGLTexture2D::AsyncTransfer::~AsyncTransfer() = default;

void *OpenGLTexture2D::AsyncTransfer::allocate() {
  auto &self = static_cast<Texture2D::AsyncTransfer &>(*this);
  // Each call makes a new staging buffer, and assigning it releases any previous one.
  staging = std::make_unique<Buffer>();
  staging->storage(self.size, DYNAMIC);
  return staging->map();
}

void OpenGLTexture2D::AsyncTransfer::finalize() {
  auto &self = static_cast<Texture2D::AsyncTransfer &>(*this);
  // GL may not read a buffer as the unpack source while it is still mapped.
  staging->unmap();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, staging->get_id());
  // While the buffer is bound to GL_PIXEL_UNPACK_BUFFER, the null data pointer means offset 0 into
  // it.
  self.texture->OpenGLTexture2D::sub_image(self.level, self.x, self.y, self.width, self.height, nullptr);
  // Unbinding keeps later uploads from client memory from being read as buffer offsets.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

}  // namespace Qel::GL
