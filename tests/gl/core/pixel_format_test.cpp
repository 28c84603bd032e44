/*
 * Tests the pixel format helpers: reading format and component names from exact text, splitting a
 * format code into components, component type and sRGB flag and building the same code back,
 * per-pixel sizes, turning image loader layouts into GL components, and the swizzles that store
 * one component layout as another and back. Each test walks a table of cases, and the messages of
 * refused input are checked exactly.
 */
#include "gl/core/pixel_format.h"

#include "graphics/image_loader.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {
namespace pixel_format_test {

using namespace Qel::GL;

namespace {

// The table of named formats, with components and component type decoded by hand from the
// bit layout (bits 8-11 bytes, 12 signed, 13 float).
struct NamedFormat {
  const char *name;
  unsigned code;
  PixelComponents components;
  DataType type;
  bool srgb;
};

// The low byte of each code is the PixelComponents value read for that name, e.g. RGBA is 4 in
// 0x4104 and BGR is 35, or 0x23, in 0x4123.
const NamedFormat named_formats[] = {
    {"R8", 0x4101, RED, UNSIGNED_BYTE, false},
    {"R16F", 0x3201, RED, HALF_FLOAT, false},
    {"R32F", 0x3401, RED, FLOAT, false},
    {"RG8", 0x4102, RG, UNSIGNED_BYTE, false},
    {"RG16F", 0x3202, RG, HALF_FLOAT, false},
    {"RG32F", 0x3402, RG, FLOAT, false},
    {"RGB8", 0x4103, RGB, UNSIGNED_BYTE, false},
    {"RGB16F", 0x3203, RGB, HALF_FLOAT, false},
    {"RGB32F", 0x3403, RGB, FLOAT, false},
    {"RGBA8", 0x4104, RGBA, UNSIGNED_BYTE, false},
    {"RGBA16F", 0x3204, RGBA, HALF_FLOAT, false},
    {"RGBA32F", 0x3404, RGBA, FLOAT, false},
    {"SRGB8", 0xC103, RGB, UNSIGNED_BYTE, true},
    {"SRGB8_ALPHA8", 0xC104, RGBA, UNSIGNED_BYTE, true},
    {"BGR8", 0x4123, BGR, UNSIGNED_BYTE, false},
    {"BGRA8", 0x4124, BGRA, UNSIGNED_BYTE, false},
    {"LUMINANCE8", 0x4141, LUMINANCE, UNSIGNED_BYTE, false},
    {"LUMINANCE8_ALPHA8", 0x4142, LUMINANCE_ALPHA, UNSIGNED_BYTE, false},
    {"DEPTH_COMPONENT16", 0x4209, DEPTH_COMPONENT, UNSIGNED_SHORT, false},
    {"DEPTH_COMPONENT24", 0x4309, DEPTH_COMPONENT, static_cast<DataType>(0x003), false},
    {"DEPTH_COMPONENT32", 0x4409, DEPTH_COMPONENT, UNSIGNED_INT, false},
    {"DEPTH_COMPONENT32F", 0x3409, DEPTH_COMPONENT, FLOAT, false},
};

TEST(PixelFormat, NamedFormatsReadDecomposeAndRebuild) {
  for (const NamedFormat &f : named_formats) {
    const PixelFormat format = Qel::lexical_cast<PixelFormat>(f.name);
    EXPECT_EQ(format, f.code) << f.name;
    EXPECT_EQ(get_components(format), f.components) << f.name;
    EXPECT_EQ(get_component_type(format), f.type) << f.name;
    EXPECT_EQ(is_srgb(format), f.srgb) << f.name;
    // Building from the decoded parts must give back the very code the name was read as.
    EXPECT_EQ(make_pixelformat(f.components, f.type, f.srgb), f.code) << f.name;
  }
}

struct MadeFormat {
  PixelComponents components;
  DataType type;
  bool srgb;
  unsigned code;
};

// Each entry is built from its parts and compared to the code; the stencil entry names its
// constant because its name cannot be read from text.
const MadeFormat made_formats[] = {
    {RGBA, UNSIGNED_BYTE, false, 0x4104},
    {RGB, UNSIGNED_BYTE, true, 0xC103},
    {RED, HALF_FLOAT, false, 0x3201},
    {DEPTH_COMPONENT, FLOAT, false, 0x3409},
    // Signed bytes: bit 12 for the sign, still normalised.
    {RG, BYTE, false, 0x5102},
    // A stencil index never carries the normalised bit.
    {STENCIL_INDEX, UNSIGNED_BYTE, false, STENCIL_INDEX8},
};

TEST(PixelFormat, MakeSetsTheBitFields) {
  for (const MadeFormat &m : made_formats)
    EXPECT_EQ(make_pixelformat(m.components, m.type, m.srgb), m.code) << std::hex << m.code;
}

TEST(PixelFormat, SizesComeFromComponentsAndBytes) {
  // Size is components times bytes per component, bits 8-11: RGB32F, 0x3403, is 3 × 4 = 12, and
  // DEPTH_COMPONENT24, 0x4309, is 1 × 3 = 3.
  const std::pair<PixelFormat, unsigned> sizes[] = {
      {RGBA8, 4}, {RGB32F, 12}, {R16F, 2}, {DEPTH_COMPONENT24, 3}, {LUMINANCE8_ALPHA8, 2}, {STENCIL_INDEX8, 1}};
  for (const auto &[format, size] : sizes)
    EXPECT_EQ(get_pixel_size(format), size) << std::hex << format;
  EXPECT_EQ(get_component_count(BGRA8), 4u);
  EXPECT_EQ(get_component_count(DEPTH_COMPONENT), 1u);
}

TEST(PixelFormat, ReadersTakeExactUpperCaseNamesOnly) {
  // Lower case, a trailing space, a component name, an empty string and STENCIL_INDEX8 are all
  // refused, even though STENCIL_INDEX8 exists as a constant.
  const char *bad_formats[] = {"rgba8", "RGBA8 ", "RGBA", "STENCIL_INDEX8", ""};
  for (const char *text : bad_formats) {
    try {
      (void)Qel::lexical_cast<PixelFormat>(text);
      ADD_FAILURE() << text;
    } catch (const Qel::lexical_error &e) {
      EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to PixelFormat");
    }
  }
  const std::pair<const char *, unsigned> components[] = {
      {"RED", 1},        {"RG", 2},   {"RGB", 3},        {"RGBA", 4},  {"DEPTH_COMPONENT", 9},
      {"STENCIL_INDEX", 17}, {"BGR", 35}, {"BGRA", 36}, {"LUMINANCE", 65}, {"LUMINANCE_ALPHA", 66},
  };
  for (const auto &[text, value] : components)
    EXPECT_EQ(Qel::lexical_cast<PixelComponents>(text), value) << text;
  try {
    (void)Qel::lexical_cast<PixelComponents>("Rgb");
    ADD_FAILURE();
  } catch (const Qel::lexical_error &e) {
    EXPECT_STREQ(e.what(), "conversion of 'Rgb' to PixelComponents");
  }
}

TEST(PixelFormat, ImageLayoutsBecomeComponents) {
  using namespace Qel::Graphics;
  // Layouts with an unused fourth byte map to the four-component GL layouts: RGBX becomes RGBA and
  // BGRX becomes BGRA.
  const std::pair<Qel::Graphics::PixelFormat, PixelComponents> layouts[] = {
      {GRAY, LUMINANCE},                       {GRAY_ALPHA, LUMINANCE_ALPHA}, {Qel::Graphics::RGB, Qel::GL::RGB},
      {Qel::Graphics::RGBA, Qel::GL::RGBA},    {RGBX, Qel::GL::RGBA},         {Qel::Graphics::BGR, Qel::GL::BGR},
      {BGRX, Qel::GL::BGRA},                   {Qel::Graphics::BGRA, Qel::GL::BGRA},
  };
  for (const auto &[layout, components] : layouts)
    EXPECT_EQ(pixelformat_from_graphics(layout), components) << layout;
  // 0, 9 and -1 fall outside the mapped layouts and throw invalid_argument naming the function.
  for (int code : {0, 9, -1}) {
    try {
      pixelformat_from_graphics(static_cast<Qel::Graphics::PixelFormat>(code));
      ADD_FAILURE() << code;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "pixelformat_from_graphics");
    }
  }
}

// Gives an image a layout without decoding anything.
class LayoutOnlyLoader : public Qel::Graphics::ImageLoader {
public:
  explicit LayoutOnlyLoader(Qel::Graphics::PixelFormat f) : layout(f) {}

protected:
  // Sets the layout, a 1 by 1 size and a four-byte stride, which is all pixelformat_from_image
  // reads.
  void load_headers_impl(Qel::Graphics::Image &image) override {
    set_format(image, layout);
    set_width(image, 1);
    set_height(image, 1);
    set_stride(image, 4);
  }
  void load_pixels_impl(Qel::Graphics::Image &) override {}

private:
  Qel::Graphics::PixelFormat layout;
};

TEST(PixelFormat, RgbInFourBytesIsRgba8) {
  Qel::Graphics::Image image;
  LayoutOnlyLoader loader(Qel::Graphics::RGBX);
  image.load_headers(loader);
  // The srgb argument picks the sRGB variant of the same four-byte layout.
  EXPECT_EQ(pixelformat_from_image(image, false), RGBA8);
  EXPECT_EQ(pixelformat_from_image(image, true), SRGB8_ALPHA8);
}

struct SwizzleCase {
  PixelComponents requested;
  ComponentSwizzle swizzle;
  PixelComponents stored;
};

// Each swizzle serves only certain requested layouts, e.g. RGB_TO_BGR stores BGR as RGB and BGRA
// as RGBA.
const SwizzleCase swizzle_cases[] = {
    {RGBA, NO_SWIZZLE, RGBA},
    {LUMINANCE, NO_SWIZZLE, LUMINANCE},
    {LUMINANCE, R_TO_LUMINANCE, RED},
    {LUMINANCE_ALPHA, RG_TO_LUMINANCE_ALPHA, RG},
    {BGR, RGB_TO_BGR, RGB},
    {BGRA, RGB_TO_BGR, RGBA},
    {RGB, RGBA_TO_RGB, RGBA},
    {BGR, RGBA_TO_RGB, BGRA},
};

TEST(PixelFormat, SwizzleAndUnswizzleAreInverse) {
  for (const SwizzleCase &c : swizzle_cases) {
    EXPECT_EQ(swizzle_components(c.requested, c.swizzle), c.stored) << +c.requested << " " << c.swizzle;
    EXPECT_EQ(unswizzle_components(c.stored, c.swizzle), c.requested) << +c.stored << " " << c.swizzle;
  }
}

TEST(PixelFormat, SwizzleRefusesPairsItDoesNotServe) {
  // Each pair has a requested layout that the swizzle does not serve, e.g. R_TO_LUMINANCE takes
  // LUMINANCE, not RGBA.
  const std::pair<PixelComponents, ComponentSwizzle> bad[] = {
      {RGBA, R_TO_LUMINANCE}, {RGB, RGB_TO_BGR}, {LUMINANCE, RG_TO_LUMINANCE_ALPHA}, {RGBA, RGBA_TO_RGB}};
  for (const auto &[components, swizzle] : bad) {
    try {
      swizzle_components(components, swizzle);
      ADD_FAILURE() << +components << " " << swizzle;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "swizzle_components");
    }
  }
  // The inverse refuses what no swizzle stores: luminance is never a stored layout.
  try {
    unswizzle_components(LUMINANCE, R_TO_LUMINANCE);
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    // The inverse reports its refusal under the name swizzle_components, not unswizzle_components.
    EXPECT_STREQ(e.what(), "swizzle_components");
  }
}

}  // namespace

}  // namespace pixel_format_test
}  // namespace
