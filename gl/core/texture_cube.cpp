#include "gl/core/texture_cube.h"

#include <stdexcept>
#include <vector>
#include "gl/except.h"

namespace Qel::GL {

void TextureCube::storage(PixelFormat f, unsigned s, unsigned l) {
  if (size) {
    if (f != format || s != size || (l && l != levels))
      throw incompatible_data("TextureCube::storage");
    return;
  }
  if (!s)
    throw std::invalid_argument("TextureCube::storage");
  set_format(f);
  size = s;
  levels = choose_levels(s, l);
  allocate();
}

void TextureCube::sub_image(TextureCubeFace face, unsigned level, unsigned x, unsigned y, unsigned w, unsigned h,
                            const void *data) {
  if (!size)
    throw invalid_operation("TextureCube::sub_image");
  std::uint64_t s = get_level_size(level);
  if (level >= levels || x + std::uint64_t{w} > s || y + std::uint64_t{h} > s)
    throw std::out_of_range("TextureCube::sub_image");
  OpenGLTextureCube::sub_image(face, level, x, y, w, h, data);
}

void TextureCube::image(TextureCubeFace face, unsigned level, const void *data) {
  unsigned s = get_level_size(level);
  sub_image(face, level, 0, 0, s, s, data);
}

void TextureCube::image(unsigned level, const void *data) {
  std::uint64_t s = get_level_size(level);
  std::uint64_t face_bytes = s * s * get_pixel_size(storage_format);
  for (unsigned face = 0; face < 6; ++face)
    image(static_cast<TextureCubeFace>(face), level, static_cast<const char *>(data) + face * face_bytes);
  level_uploaded(level);
}

void TextureCube::image(TextureCubeFace face, const Graphics::Image &img) {
  if (img.get_width() != img.get_height())
    throw incompatible_data("TextureCube::image");
  storage(pixelformat_from_image(img, srgb_images), img.get_width(), 0);
  std::vector<unsigned char> scratch;
  image(face, 0, packed_pixels(img, scratch));
  sample_first_level_only();
}

void TextureCube::image(const Graphics::Image &img, unsigned l) {
  unsigned w = img.get_width();
  if (std::uint64_t{w} * 6 != img.get_height())
    throw incompatible_data("TextureCube::image");
  PixelFormat f = pixelformat_from_image(img, srgb_images);
  if (!size)
    storage(f, w, l);
  else if (w != size || get_components(f) != get_components(format) ||
           get_component_type(f) != get_component_type(format))
    throw incompatible_data("TextureCube::image");
  std::vector<unsigned char> scratch;
  image(0, packed_pixels(img, scratch));
  sample_first_level_only();
}

std::uint64_t TextureCube::get_level_data_size(unsigned level) const {
  std::uint64_t s = get_level_size(level);
  return 6 * s * s * get_pixel_size(storage_format);
}

}  // namespace Qel::GL
