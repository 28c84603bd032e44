/*
 * Records the size of a 3D texture, or of a 2D array built on it, and derives each level's size;
 * an array keeps its layer count at every level. storage must come first, because sub_image
 * refuses to run without it. image(level) uploads a whole level through sub_image and then marks
 * that level uploaded. The image form turns a column of square slices into storage plus level 0.
 * The loader maps "storage", with or without a level count, onto storage.
 */
#include "gl/core/texture_3d.h"

#include <algorithm>
#include <stdexcept>
#include <vector>
#include "datafile/loader_actions.h"
#include "gl/except.h"

namespace Qel::GL {

namespace {

// The sum is done in 64 bits so it cannot wrap; in 32 bits, offset 0xFFFFFFFF plus extent 2 would
// wrap to 1 and pass.
bool fits(unsigned offset, unsigned extent, unsigned size) {
  return std::uint64_t{offset} + extent <= size;
}

}  // namespace

void Texture3D::storage(PixelFormat f, unsigned w, unsigned h, unsigned d, unsigned l) {
  if (width) {
    // A level count of zero accepts whatever count the existing storage has.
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
  // An array takes its levels from width and height alone, because its depth is the layer count. A
  // 64x32 array of 100 layers chooses from 64, while a 64x32x100 volume chooses from 100.
  levels = choose_levels(is_array() ? std::max(w, h) : std::max({w, h, d}), l);
  allocate();
}

void Texture3D::sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned w, unsigned h, unsigned d,
                          const void *data) {
  if (!width)
    throw invalid_operation("Texture3D::sub_image");
  LevelSize3D size = get_level_size(level);
  // The level is compared first, so a level past the count fails before any extent is checked.
  if (level >= levels || !fits(x, w, size.width) || !fits(y, h, size.height) || !fits(z, d, size.depth))
    throw std::out_of_range("Texture3D::sub_image");
  OpenGLTexture3D::sub_image(level, x, y, z, w, h, d, data);
}

void Texture3D::image(unsigned level, const void *data) {
  LevelSize3D size = get_level_size(level);
  sub_image(level, 0, 0, 0, size.width, size.height, size.depth, data);
  level_uploaded(level);
}

void Texture3D::image(const Graphics::Image &img, unsigned l) {
  unsigned w = img.get_width();
  // For example, a 16x64 image becomes 16x16 slices with a depth of 4.
  if (!w || img.get_height() % w)
    throw incompatible_data("Texture3D::load_image");
  storage(pixelformat_from_image(img, srgb_images), w, w, img.get_height() / w, l);
  std::vector<unsigned char> scratch;
  image(0, packed_pixels(img, scratch));
  // Only level 0 is filled here.
  sample_first_level_only();
}

std::uint64_t Texture3D::get_level_data_size(unsigned level) const {
  LevelSize3D size = get_level_size(level);
  return std::uint64_t{size.width} * size.height * size.depth * get_pixel_size(storage_format);
}

LevelSize3D Texture3D::get_level_size(unsigned level) const {
  // Shifting a 32-bit value by 32 or more is undefined, so such levels yield 0.
  auto halve = [level](unsigned v) { return level < 32 ? v >> level : 0u; };
  unsigned w = halve(width);
  unsigned h = halve(height);
  unsigned d = is_array() ? depth : halve(depth);
  // Every dimension is clamped to 1 unless all have reached 0. An 8x2x1 volume at level 2 halves
  // to 2,0,0 and is clamped to 2,1,1. At level 4 it halves to 0,0,0, which is returned as is.
  if (!w && !h && !d)
    return {0, 0, 0};
  return {std::max(w, 1u), std::max(h, 1u), std::max(d, 1u)};
}

Texture3D::Loader::Loader(Texture3D &t):
  DerivedObjectLoader(t)
{
  add_keywords();
}

Texture3D::Loader::Loader(Texture3D &t, DataFile::Collection &c):
  DerivedObjectLoader(t, c)
{
  add_keywords();
}

void Texture3D::Loader::add_keywords() {
  using DataFile::LoaderFuncN;
  // The two "storage" forms differ only in their argument count. The four-argument form passes 0
  // levels, which lets storage choose.
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned, unsigned>(&Loader::storage));
  add_keyword("storage",
              new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned, unsigned, unsigned>(&Loader::storage_levels));
}

void Texture3D::Loader::storage(PixelFormat f, unsigned w, unsigned h, unsigned d) {
  obj.storage(f, w, h, d, 0);
}

void Texture3D::Loader::storage_levels(PixelFormat f, unsigned w, unsigned h, unsigned d, unsigned l) {
  obj.storage(f, w, h, d, l);
}

}  // namespace Qel::GL
