#ifndef QEL_GL_CORE_TEXTURE_2D_MULTISAMPLE_H
#define QEL_GL_CORE_TEXTURE_2D_MULTISAMPLE_H

#include "gl/backends/opengl/texture_2d_multisample.h"

namespace Qel::GL {

// Several samples per pixel, one level, no pixel data: a render-target attachment.
class Texture2DMultisample: public OpenGLTexture2DMultisample {
public:
  Texture2DMultisample() = default;

  // std::invalid_argument "Texture2DMultisample::storage" for a zero size, no samples or
  // more than the device allows; incompatible_data "Texture2DMultisample::storage" for
  // other values than the existing storage.
  void storage(PixelFormat format, unsigned width, unsigned height, unsigned samples);
  // invalid_operation "Texture2DMultisample::image": samples take no uploads.
  using Texture::image;
  void image(unsigned level, const void *data) override;
  void image(const Graphics::Image &image, unsigned levels) override;
  // Nothing is ever uploaded: 0.
  std::uint64_t get_level_data_size(unsigned) const override { return 0; }

  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  unsigned get_samples() const { return samples; }

private:
  unsigned width = 0;
  unsigned height = 0;
  unsigned samples = 0;
};

}  // namespace Qel::GL

#endif
