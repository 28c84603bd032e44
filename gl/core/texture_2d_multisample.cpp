/*
 * Gives a multisample texture one fixed storage of format, size and sample count, and refuses
 * every pixel upload.
 */
#include "gl/core/texture_2d_multisample.h"

#include <stdexcept>
#include "gl/core/device.h"
#include "gl/except.h"

namespace Qel::GL {

void Texture2DMultisample::storage(PixelFormat f, unsigned w, unsigned h, unsigned s) {
  // A nonzero width marks existing storage, and repeating the same values is a no-op.
  if (width) {
    if (f != format || w != width || h != height || s != samples)
      throw incompatible_data("Texture2DMultisample::storage");
    return;
  }
  // The sample limit comes from the current device.
  if (!w || !h || !s || s > Device::get_current().get_info().limits.max_samples)
    throw std::invalid_argument("Texture2DMultisample::storage");
  set_format(f);
  width = w;
  height = h;
  samples = s;
  // Multisample storage always has exactly one level.
  levels = 1;
  allocate();
}

void Texture2DMultisample::image(unsigned, const void *) {
  throw invalid_operation("Texture2DMultisample::image");
}

void Texture2DMultisample::image(const Graphics::Image &, unsigned) {
  throw invalid_operation("Texture2DMultisample::image");
}

}  // namespace Qel::GL
