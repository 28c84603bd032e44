/*
 * Allocates the multisampled 2D GL texture behind Texture2DMultisample and reports its size in
 * bytes. Storage is immutable when the multisample storage extension exists, else it is made with
 * glTexImage2DMultisample. Either way, sample locations are not fixed.
 */
#include "gl/backends/opengl/texture_2d_multisample.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/texture_2d_multisample.h"

namespace Qel::GL {

namespace {

const Texture2DMultisample &front(const OpenGLTexture2DMultisample &texture) {
  return static_cast<const Texture2DMultisample &>(texture);
}

}  // namespace

OpenGLTexture2DMultisample::OpenGLTexture2DMultisample():
  Texture(GL_TEXTURE_2D_MULTISAMPLE)
{
  static const RequireOnce check{ARB_texture_multisample};
}

void OpenGLTexture2DMultisample::allocate() {
  if (!id)
    create();
  const Texture2DMultisample &self = front(*this);
  auto internal = get_gl_pixelformat(storage_format);
  auto samples = static_cast<GLsizei>(self.get_samples());
  auto w = static_cast<GLsizei>(self.get_width());
  auto h = static_cast<GLsizei>(self.get_height());
  if (ARB_texture_storage_multisample) {
    if (ARB_direct_state_access) {
      glTextureStorage2DMultisample(id, samples, internal, w, h, GL_FALSE);
    } else {
      bind_scratch();
      glTexStorage2DMultisample(target, samples, internal, w, h, GL_FALSE);
    }
  } else {
    bind_scratch();
    glTexImage2DMultisample(target, samples, internal, w, h, GL_FALSE);
  }
  apply_swizzle();
}

std::uint64_t OpenGLTexture2DMultisample::get_data_size() const {
  const Texture2DMultisample &self = front(*this);
  // The 64-bit first factor keeps the product from overflowing. For example, 8192 × 8192 × 8
  // samples × 16 bytes is 2^33, past 32 bits.
  return std::uint64_t{self.get_width()} * self.get_height() * self.get_samples() * get_pixel_size(storage_format);
}

}  // namespace Qel::GL
