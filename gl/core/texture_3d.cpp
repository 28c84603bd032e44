#include "gl/core/texture_3d.h"

#include <algorithm>
#include <stdexcept>
#include "gl/except.h"

namespace Qel::GL {

namespace {

bool fits(unsigned offset, unsigned extent, unsigned size) {
  return offset <= size && extent <= size - offset;
}

}  // namespace

void Texture3D::storage(PixelFormat f, unsigned w, unsigned h, unsigned d, unsigned l) {
  if (width) {
    if (f != format || w != width || h != height || d != depth || (l && l != levels))
      throw incompatible_data("Texture3D::storage");
    return;
  }
  if (!w || !h || !d)
    throw std::invalid_argument("Texture3D::storage");
  set_format(f);
  width = w;
  height = h;
  depth = d;
  levels = choose_levels(is_array() ? std::max(w, h) : std::max({w, h, d}), l);
  allocate();
}

void Texture3D::sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned w, unsigned h, unsigned d,
                          const void *data) {
  if (!width)
    throw invalid_operation("Texture3D::sub_image");
  if (level >= levels || !fits(x, w, width) || !fits(y, h, height) || !fits(z, d, depth))
    throw std::out_of_range("Texture3D::sub_image");
  OpenGLTexture3D::sub_image(level, x, y, z, w, h, d, data);
}

void Texture3D::image(unsigned level, const void *data) {
  LevelSize3D size = get_level_size(level);
  sub_image(level, 0, 0, 0, size.width, size.height, size.depth, data);
}

LevelSize3D Texture3D::get_level_size(unsigned level) const {
  auto halve = [level](unsigned v) { return level < 32 ? v >> level : 0u; };
  unsigned w = halve(width);
  unsigned h = halve(height);
  unsigned d = is_array() ? depth : halve(depth);
  if (!w && !h && !d)
    return {0, 0, 0};
  return {std::max(w, 1u), std::max(h, 1u), std::max(d, 1u)};
}

}  // namespace Qel::GL
