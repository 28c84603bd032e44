#ifndef QEL_GL_CORE_PIXEL_FORMAT_H
#define QEL_GL_CORE_PIXEL_FORMAT_H

#include "gl/core/data_type.h"
#include "graphics/image.h"
#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// Which channels a pixel has, in which order. Bits 0-2 count the components; bit 3 marks
// depth, bit 4 stencil, bit 5 blue-first order, bit 6 luminance.
enum PixelComponents : std::uint8_t {
  RED = 1,
  RG = 2,
  RGB = 3,
  RGBA = 4,
  DEPTH_COMPONENT = 9,
  STENCIL_INDEX = 17,
  BGR = 35,
  BGRA = 36,
  LUMINANCE = 65,
  LUMINANCE_ALPHA = 66,
};

// Components, component type and colour space of a texture or attachment in 16 bits:
//   bits 0-7   PixelComponents
//   bits 8-11  bytes per component
//   bit 12     signed
//   bit 13     floating point
//   bit 14     normalised (set exactly for types that are not floating point)
//   bit 15     sRGB
enum PixelFormat : std::uint16_t {
  R8 = 0x4101,
  R16F = 0x3201,
  R32F = 0x3401,
  RG8 = 0x4102,
  RG16F = 0x3202,
  RG32F = 0x3402,
  RGB8 = 0x4103,
  RGB16F = 0x3203,
  RGB32F = 0x3403,
  RGBA8 = 0x4104,
  RGBA16F = 0x3204,
  RGBA32F = 0x3404,
  SRGB8 = 0xC103,
  SRGB8_ALPHA8 = 0xC104,
  BGR8 = 0x4123,
  BGRA8 = 0x4124,
  LUMINANCE8 = 0x4141,
  LUMINANCE8_ALPHA8 = 0x4142,
  DEPTH_COMPONENT16 = 0x4209,
  DEPTH_COMPONENT24 = 0x4309,
  DEPTH_COMPONENT32 = 0x4409,
  DEPTH_COMPONENT32F = 0x3409,
  // Stencil indices are never marked normalised; this one has no text name.
  STENCIL_INDEX8 = 0x0111,
};

// How a texture's sampled channels come from the stored ones, so that luminance and
// blue-first data can live in formats every driver supports.
enum ComponentSwizzle : std::uint32_t {
  NO_SWIZZLE = 0,             // r, g, b, a
  R_TO_LUMINANCE = 1,         // RED stored for LUMINANCE: r, r, r, 1
  RG_TO_LUMINANCE_ALPHA = 2,  // RG stored for LUMINANCE_ALPHA: r, r, r, g
  RGB_TO_BGR = 3,             // RGB(A) stored for BGR(A): b, g, r, a
  RGBA_TO_RGB = 4,            // RGBA stored for RGB, BGRA for BGR: r, g, b, 1
};

// Does not validate its arguments. A DataType of 3 bytes (0x003) gives the component type
// of DEPTH_COMPONENT24.
PixelFormat make_pixelformat(PixelComponents components, DataType type, bool srgb = false);

inline PixelComponents get_components(PixelFormat f) { return static_cast<PixelComponents>(f & 0xFF); }
inline DataType get_component_type(PixelFormat f) {
  return static_cast<DataType>(((f >> 8) & 0x0F) | ((f >> 4) & 0x300));
}
inline bool is_srgb(PixelFormat f) { return f & 0x8000; }
inline unsigned get_component_count(PixelComponents c) { return c & 7; }
inline unsigned get_component_count(PixelFormat f) { return f & 7; }
inline unsigned get_pixel_size(PixelFormat f) { return get_component_count(f) * ((f >> 8) & 0x0F); }

// The components of an image library pixel layout; std::invalid_argument
// "pixelformat_from_graphics" for a palette index or an unknown code.
PixelComponents pixelformat_from_graphics(Graphics::PixelFormat format);
// The image's layout in unsigned bytes.
PixelFormat pixelformat_from_image(const Graphics::Image &image, bool srgb);

// The components to store for requested ones under a swizzle, and back; std::invalid_argument
// "swizzle_components" for a pair the swizzle does not serve.
PixelComponents swizzle_components(PixelComponents requested, ComponentSwizzle swizzle);
PixelComponents unswizzle_components(PixelComponents stored, ComponentSwizzle swizzle);

// Exact upper-case names: "RGBA", "DEPTH_COMPONENT"; "RGBA8", "SRGB8_ALPHA8".
void operator>>(const LexicalBuffer &buffer, PixelComponents &components);
void operator>>(const LexicalBuffer &buffer, PixelFormat &format);

}  // namespace Qel::GL

#endif
