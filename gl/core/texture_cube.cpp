#include "gl/core/texture_cube.h"

#include <stdexcept>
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
  if (level >= levels || x > size || w > size - x || y > size || h > size - y)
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
}

}  // namespace Qel::GL
