#include "gl/core/texture_1d.h"

#include <stdexcept>
#include "gl/except.h"

namespace Qel::GL {

void Texture1D::storage(PixelFormat f, unsigned w, unsigned l) {
  if (width) {
    if (f != format || w != width || (l && l != levels))
      throw incompatible_data("Texture1D::storage");
    return;
  }
  if (!w)
    throw std::invalid_argument("Texture1D::storage");
  set_format(f);
  width = w;
  levels = choose_levels(w, l);
  allocate();
}

void Texture1D::sub_image(unsigned level, unsigned x, unsigned w, const void *data) {
  if (!width)
    throw invalid_operation("Texture1D::sub_image");
  if (level >= levels || x > width || w > width - x)
    throw std::out_of_range("Texture1D::sub_image");
  OpenGLTexture1D::sub_image(level, x, w, data);
}

void Texture1D::image(unsigned level, const void *data) {
  sub_image(level, 0, get_level_size(level), data);
}

}  // namespace Qel::GL
