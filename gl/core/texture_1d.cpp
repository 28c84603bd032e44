/*
 * One-dimensional textures: storage records the format, width and level count once, then
 * allocates. sub_image bounds-checks before passing to the OpenGL half, and whole-level image
 * marks the level as filled. The image overload takes a one-pixel-high image into level 0. The
 * loader adds two "storage" statements that differ only in argument count.
 */
#include "gl/core/texture_1d.h"

#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/except.h"

namespace Qel::GL {

void Texture1D::storage(PixelFormat f, unsigned w, unsigned l) {
  // A nonzero width means storage exists. A repeat with the same values does nothing, and a level
  // count of 0 matches any existing count.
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
  // The sum is taken in 64 bits so that it cannot wrap: x 0xFFFFFFFF with width 2 would otherwise
  // wrap to 1 and pass.
  if (level >= levels || std::uint64_t{x} + w > get_level_size(level))
    throw std::out_of_range("Texture1D::sub_image");
  OpenGLTexture1D::sub_image(level, x, w, data);
}

void Texture1D::image(unsigned level, const void *data) {
  sub_image(level, 0, get_level_size(level), data);
  level_uploaded(level);
}

void Texture1D::image(const Graphics::Image &img, unsigned l) {
  if (img.get_height() != 1)
    throw incompatible_data("Texture1D::image");
  storage(pixelformat_from_image(img, srgb_images), img.get_width(), l);
  image(0, img.get_pixels());
  sample_first_level_only();
}

std::uint64_t Texture1D::get_level_data_size(unsigned level) const {
  // Level sizes halve with no floor: width 5 gives 1 texel at level 2 and 0 bytes at level 3.
  return std::uint64_t{get_level_size(level)} * get_pixel_size(storage_format);
}

Texture1D::Loader::Loader(Texture1D &t):
  DerivedObjectLoader(t)
{
  add_keywords();
}

Texture1D::Loader::Loader(Texture1D &t, DataFile::Collection &c):
  DerivedObjectLoader(t, c)
{
  add_keywords();
}

void Texture1D::Loader::add_keywords() {
  using DataFile::LoaderFuncN;
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned>(&Loader::storage));
  // The same keyword is registered twice; the number of arguments in the statement selects the
  // overload.
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned>(&Loader::storage_levels));
}

void Texture1D::Loader::storage(PixelFormat f, unsigned w) {
  obj.storage(f, w, 0);
}

void Texture1D::Loader::storage_levels(PixelFormat f, unsigned w, unsigned l) {
  obj.storage(f, w, l);
}

}  // namespace Qel::GL
