#include "gl/core/texture.h"

#include <bit>
#include "gl/backends/opengl/gl_pixel_format.h"

namespace Qel::GL {

Texture::Texture(std::uint32_t t):
  OpenGLTexture(t)
{ }

unsigned Texture::count_levels(unsigned size) {
  return static_cast<unsigned>(std::bit_width(size));
}

unsigned Texture::choose_levels(unsigned largest_size, unsigned requested) {
  unsigned full = count_levels(largest_size);
  return requested && requested < full ? requested : full;
}

void Texture::set_format(PixelFormat f) {
  ComponentSwizzle s = get_required_swizzle(get_components(f));
  PixelComponents stored = swizzle_components(get_components(f), s);
  PixelFormat sf = make_pixelformat(stored, get_component_type(f), is_srgb(f));
  require_pixelformat(sf);
  if (s != NO_SWIZZLE)
    require_swizzle();
  format = f;
  storage_format = sf;
  swizzle = s;
}

}  // namespace Qel::GL
