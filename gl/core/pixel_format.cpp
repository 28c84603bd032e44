/*
 * Builds and names pixel formats. make_pixelformat packs components, component type and colour
 * space into one 16-bit code, and the image-library conversions feed it. The swizzle table maps
 * requested channel layouts to stored ones and back, and the name tables let formats and component
 * sets be read from text.
 */
#include "gl/core/pixel_format.h"

#include "gl/core/enum_text.h"

#include <stdexcept>

namespace Qel::GL {

namespace {

const EnumName component_names[] = {
    {"RED", RED},
    {"RG", RG},
    {"RGB", RGB},
    {"RGBA", RGBA},
    {"DEPTH_COMPONENT", DEPTH_COMPONENT},
    {"STENCIL_INDEX", STENCIL_INDEX},
    {"BGR", BGR},
    {"BGRA", BGRA},
    {"LUMINANCE", LUMINANCE},
    {"LUMINANCE_ALPHA", LUMINANCE_ALPHA},
};

const EnumName format_names[] = {
    {"R8", R8},
    {"R16F", R16F},
    {"R32F", R32F},
    {"RG8", RG8},
    {"RG16F", RG16F},
    {"RG32F", RG32F},
    {"RGB8", RGB8},
    {"RGB16F", RGB16F},
    {"RGB32F", RGB32F},
    {"RGBA8", RGBA8},
    {"RGBA16F", RGBA16F},
    {"RGBA32F", RGBA32F},
    {"SRGB8", SRGB8},
    {"SRGB8_ALPHA8", SRGB8_ALPHA8},
    {"BGR8", BGR8},
    {"BGRA8", BGRA8},
    {"LUMINANCE8", LUMINANCE8},
    {"LUMINANCE8_ALPHA8", LUMINANCE8_ALPHA8},
    {"DEPTH_COMPONENT16", DEPTH_COMPONENT16},
    {"DEPTH_COMPONENT24", DEPTH_COMPONENT24},
    {"DEPTH_COMPONENT32", DEPTH_COMPONENT32},
    {"DEPTH_COMPONENT32F", DEPTH_COMPONENT32F},
};

struct SwizzlePair {
  PixelComponents requested;
  ComponentSwizzle swizzle;
  PixelComponents stored;
};

// Searched in order, and the first match wins. BGR appears under two swizzles, as RGB under
// RGB_TO_BGR and as BGRA under RGBA_TO_RGB, so a lookup needs both the components and the swizzle.
const SwizzlePair swizzle_pairs[] = {
    {LUMINANCE, R_TO_LUMINANCE, RED},
    {LUMINANCE_ALPHA, RG_TO_LUMINANCE_ALPHA, RG},
    {BGR, RGB_TO_BGR, RGB},
    {BGRA, RGB_TO_BGR, RGBA},
    {RGB, RGBA_TO_RGB, RGBA},
    {BGR, RGBA_TO_RGB, BGRA},
};

}  // namespace

PixelFormat make_pixelformat(PixelComponents components, DataType type, bool srgb) {
  // The low byte of the type gives bytes per component in bits 8-11, and its bits 8 and 9 become
  // the signed and float bits 12 and 13. For example, DEPTH_COMPONENT (9) with type 0x003 gives
  // 0x309, and the normalised bit then makes 0x4309, DEPTH_COMPONENT24.
  unsigned code = components | (type & 0xFF) << 8 | (type & 0x300) << 4;
  // A stencil index is never normalised, whatever its type.
  if (!(type & 0x200) && (components & 0x10) == 0)
    code |= 0x4000;
  if (srgb)
    code |= 0x8000;
  return static_cast<PixelFormat>(code);
}

PixelComponents pixelformat_from_graphics(Graphics::PixelFormat format) {
  switch (format) {
  case Graphics::GRAY: return LUMINANCE;
  case Graphics::GRAY_ALPHA: return LUMINANCE_ALPHA;
  case Graphics::RGB: return RGB;
  case Graphics::RGBA:
  // An X layout's padding byte is kept as a fourth component: RGBX stores as RGBA, and BGRX below
  // as BGRA.
  case Graphics::RGBX: return RGBA;
  case Graphics::BGR: return BGR;
  case Graphics::BGRX:
  case Graphics::BGRA: return BGRA;
  default: throw std::invalid_argument("pixelformat_from_graphics");
  }
}

PixelFormat pixelformat_from_image(const Graphics::Image &image, bool srgb) {
  return make_pixelformat(pixelformat_from_graphics(image.get_format()), UNSIGNED_BYTE, srgb);
}

PixelComponents swizzle_components(PixelComponents requested, ComponentSwizzle swizzle) {
  if (swizzle == NO_SWIZZLE)
    return requested;
  for (const SwizzlePair &pair : swizzle_pairs)
    if (pair.requested == requested && pair.swizzle == swizzle)
      return pair.stored;
  throw std::invalid_argument("swizzle_components");
}

PixelComponents unswizzle_components(PixelComponents stored, ComponentSwizzle swizzle) {
  if (swizzle == NO_SWIZZLE)
    return stored;
  // Reverse lookup over the same table: stored RGBA under RGBA_TO_RGB gives RGB.
  for (const SwizzlePair &pair : swizzle_pairs)
    if (pair.stored == stored && pair.swizzle == swizzle)
      return pair.requested;
  throw std::invalid_argument("swizzle_components");
}

void operator>>(const LexicalBuffer &buffer, PixelComponents &components) {
  components = static_cast<PixelComponents>(read_enum(buffer, component_names, "PixelComponents"));
}

void operator>>(const LexicalBuffer &buffer, PixelFormat &format) {
  format = static_cast<PixelFormat>(read_enum(buffer, format_names, "PixelFormat"));
}

}  // namespace Qel::GL
