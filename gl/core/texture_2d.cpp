#include "gl/core/texture_2d.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include "gl/except.h"

namespace Qel::GL {

namespace {

// Offset and extent within a size, the sum taken where it cannot wrap.
bool fits(unsigned offset, unsigned extent, unsigned size) {
  return offset <= size && extent <= size - offset;
}

}  // namespace

void Texture2D::storage(PixelFormat f, unsigned w, unsigned h, unsigned l) {
  if (width) {
    if (f != format || w != width || h != height || (l && l != levels))
      throw incompatible_data("Texture2D::storage");
    return;
  }
  if (!w || !h)
    throw std::invalid_argument("Texture2D::storage");
  set_format(f);
  width = w;
  height = h;
  levels = choose_levels(std::max(w, h), l);
  allocate();
}

void Texture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void *data) {
  if (!width)
    throw invalid_operation("Texture2D::sub_image");
  if (level >= levels || !fits(x, w, width) || !fits(y, h, height))
    throw std::out_of_range("Texture2D::sub_image");
  OpenGLTexture2D::sub_image(level, x, y, w, h, data);
}

void Texture2D::image(unsigned level, const void *data) {
  LevelSize2D size = get_level_size(level);
  sub_image(level, 0, 0, size.width, size.height, data);
}

LevelSize2D Texture2D::get_level_size(unsigned level) const {
  unsigned w = level < 32 ? width >> level : 0;
  unsigned h = level < 32 ? height >> level : 0;
  if (!w && !h)
    return {0, 0};
  return {std::max(w, 1u), std::max(h, 1u)};
}

Texture2D::AsyncTransfer::AsyncTransfer(Texture2D &t, unsigned l, unsigned x_, unsigned y_, unsigned w, unsigned h):
  texture{&t},
  level{l},
  x{x_},
  y{y_},
  width{w},
  height{h}
{
  if (!t.width)
    throw invalid_operation("Texture2D::sub_image");
  if (l >= t.levels || !fits(x_, w, t.width) || !fits(y_, h, t.height))
    throw std::out_of_range("Texture2D::sub_image");
  size = std::uint64_t{w} * h * get_pixel_size(t.get_storage_format());
  dest = allocate();
}

Texture2D::AsyncTransfer::AsyncTransfer(AsyncTransfer &&other) noexcept:
  OpenGLTexture2D::AsyncTransfer(std::move(other)),
  texture{other.texture},
  level{other.level},
  x{other.x},
  y{other.y},
  width{other.width},
  height{other.height},
  size{other.size},
  dest{std::exchange(other.dest, nullptr)}
{ }

Texture2D::AsyncTransfer &Texture2D::AsyncTransfer::operator=(AsyncTransfer &&other) {
  if (this != &other) {
    complete();
    OpenGLTexture2D::AsyncTransfer::operator=(std::move(other));
    texture = other.texture;
    level = other.level;
    x = other.x;
    y = other.y;
    width = other.width;
    height = other.height;
    size = other.size;
    dest = std::exchange(other.dest, nullptr);
  }
  return *this;
}

Texture2D::AsyncTransfer::~AsyncTransfer() {
  complete();
}

void Texture2D::AsyncTransfer::complete() {
  if (dest) {
    dest = nullptr;
    finalize();
  }
}

}  // namespace Qel::GL
