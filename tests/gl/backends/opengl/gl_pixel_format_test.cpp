/*
 * Tests the pixel-format mappings. It covers which component layouts need a swizzle and that
 * swizzle's four sources, the upload format for each component count, and the internal format of
 * each stored format, with refused codes expected to raise errors. A context-backed test creates a
 * 1x1 texture of every stored format and reads back its internal format. Probe runs with
 * QELGL_DISABLE_EXTENSIONS set to extension names check which unsupported_extension error each
 * format or data type reports.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "tests/gl/support/gl_probe.h"
#include "tests/gl/support/gl_test.h"
#include "tests/gl/support/expect_invalid_argument.h"

namespace {
namespace gl_pixel_format_test {

namespace GL = Qel::GL;

using QelTest::run_probe;

namespace {

// The stored formats and their GL internal formats, as the format table lists them.
struct FormatCase { unsigned code; GLenum internal_format; };
// The low byte of each code is a components value from components_cases: 0x11 is 17, the stencil
// row, and 0x09 is the depth row. Each code must give exactly this internal format, both in the
// lookup and in the texture test.
const FormatCase format_cases[] = {
  {0x0111, GL_STENCIL_INDEX8}, {0x3201, GL_R16F}, {0x3202, GL_RG16F}, {0x3203, GL_RGB16F},
  {0x3204, GL_RGBA16F}, {0x3401, GL_R32F}, {0x3402, GL_RG32F}, {0x3403, GL_RGB32F}, {0x3404, GL_RGBA32F},
  {0x3409, GL_DEPTH_COMPONENT32F}, {0x4101, GL_R8}, {0x4102, GL_RG8}, {0x4103, GL_RGB8}, {0x4104, GL_RGBA8},
  {0x4209, GL_DEPTH_COMPONENT16}, {0x4309, GL_DEPTH_COMPONENT24}, {0x4409, GL_DEPTH_COMPONENT32},
  {0xC103, GL_SRGB8}, {0xC104, GL_SRGB8_ALPHA8},
};

// Formats a texture never stores: BGR8, BGRA8, LUMINANCE8, LUMINANCE8_ALPHA8, an unsigned
// byte red without the normalised bit, and components 5-8 with 32-bit floats.
const unsigned refused_formats[] = {0x4123, 0x4124, 0x4141, 0x4142, 0x0101, 0x3405, 0x3406, 0x3407, 0x3408};

// Component counts and their upload formats. Other codes, such as the swizzled layouts 35, 36, 65
// and 66, must be refused.
struct ComponentsCase { unsigned components; GLenum gl_format; };
const ComponentsCase components_cases[] = {
  {1, GL_RED}, {2, GL_RG}, {3, GL_RGB}, {4, GL_RGBA}, {9, GL_DEPTH_COMPONENT}, {17, GL_STENCIL_INDEX},
};

using QelTest::expect_invalid_argument;

// Gives the texture test the GL context set up by QelTest::GLTest.
struct PixelFormatTexture: QelTest::GLTest { };

}  // namespace

// Every low-byte value from 0 to 255 is tried, so a swizzle on any unlisted code fails the test.
TEST(GLPixelFormat, OnlyBlueFirstAndLuminanceLayoutsNeedASwizzle) {
  for (unsigned code = 0; code < 256; ++code) {
    // For example, 0x4123 from refused_formats has low byte 0x23 = 35, one of the codes that needs
    // RGB_TO_BGR.
    GL::ComponentSwizzle want = code == 35 || code == 36 ? GL::RGB_TO_BGR
                                : code == 65            ? GL::R_TO_LUMINANCE
                                : code == 66            ? GL::RG_TO_LUMINANCE_ALPHA
                                                        : GL::NO_SWIZZLE;
    EXPECT_EQ(GL::get_required_swizzle(static_cast<GL::PixelComponents>(code)), want) << code;
  }
}

TEST(GLPixelFormat, SwizzlesGiveTheirFourSources) {
  const GLenum want[][4] = {
    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_RED, GL_RED, GL_RED, GL_ONE},
    {GL_RED, GL_RED, GL_RED, GL_GREEN}, {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA},
  };
  // Swizzles 0 to 3 are taken as the rows of want, in order. They are identity, red to grey with
  // alpha one, red to grey with alpha from green, and red and blue swapped.
  for (unsigned s = 0; s < 4; ++s) {
    // The four sources are read as one array, red's source first.
    const GL::GLenumValue *sources = GL::get_gl_swizzle(static_cast<GL::ComponentSwizzle>(s));
    for (unsigned i = 0; i < 4; ++i)
      EXPECT_EQ(sources[i], want[s][i]) << s << " " << i;
  }
}

TEST(GLPixelFormat, OnlyStoredComponentsHaveAnUploadFormat) {
  for (const auto &c: components_cases)
    EXPECT_EQ(GL::get_gl_components(static_cast<GL::PixelComponents>(c.components)), c.gl_format) << c.components;
  // 0 and 5 have no entry in components_cases, so they are refused along with the swizzled
  // layouts.
  for (unsigned code: {35, 36, 65, 66, 0, 5})
    expect_invalid_argument([&] { GL::get_gl_components(static_cast<GL::PixelComponents>(code)); }, "get_gl_components");
}

TEST(GLPixelFormat, StoredFormatsMapExactly) {
  for (const auto &c: format_cases)
    EXPECT_EQ(GL::get_gl_pixelformat(static_cast<GL::PixelFormat>(c.code)), c.internal_format) << std::hex << c.code;
  // Both the plain lookup and the requirement check must refuse each of these codes.
  for (unsigned code: refused_formats) {
    auto format = static_cast<GL::PixelFormat>(code);
    expect_invalid_argument([&] { GL::get_gl_pixelformat(format); }, "get_gl_pixelformat");
    expect_invalid_argument([&] { GL::require_pixelformat(format); }, "require_pixelformat");
  }
}

TEST_F(PixelFormatTexture, EveryStoredFormatMakesATexture) {
  // Its test loads the storage call.
  ASSERT_TRUE(GL::ARB_texture_storage);
  for (const auto &c: format_cases) {
    auto format = static_cast<GL::PixelFormat>(c.code);
    // Called first, so a format it refuses fails the test before any texture is made.
    GL::require_pixelformat(format);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A single 1x1 level is the smallest storage that still sets the internal format.
    GL::glTexStorage2D(GL_TEXTURE_2D, 1, GL::get_gl_pixelformat(format), 1, 1);
    GLint stored = 0;
    // Reading the format back catches a driver that stores a format other than the one requested.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &stored);
    EXPECT_EQ(static_cast<GLenum>(stored), c.internal_format) << std::hex << c.code;
    // Unbinding and deleting each texture leaves no texture bound for the next format.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
  }
}

TEST(GLPixelFormat, RequirementsAreTestedInOrder) {
  // With both missing, the first of the row names the error, on every call.
  auto out = run_probe("core", {"pixelformat", "4309", "pixelformat", "4309"}, "QELGL_DISABLE_EXTENSIONS",
                  "GL_ARB_depth_texture GL_OES_required_internalformat");
  EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(),
                       "pixelformat 4309 Qel::GL::unsupported_extension: GL_ARB_depth_texture"), 2);
  // With only the second extension listed, 4104 (the RGBA8 row) reports that extension.
  out = run_probe("core", {"pixelformat", "4104"}, "QELGL_DISABLE_EXTENSIONS", "GL_OES_required_internalformat");
  EXPECT_EQ(out["pixelformat"], "4104 Qel::GL::unsupported_extension: GL_OES_required_internalformat");
}

struct TypeRequirementCase { const char *disabled; const char *type; const char *want; };
// Each row lists one extension and one data-type code. 6318 is a non-square float matrix, a324 and
// 230c are square float types, 308 and f380 hold doubles, and 304 is a float.
const TypeRequirementCase type_requirement_cases[] = {
  {"GL_NV_non_square_matrices", "6318", "6318 Qel::GL::unsupported_extension: GL_NV_non_square_matrices"},
  {"GL_NV_non_square_matrices", "a324", "a324 ok"},
  {"GL_NV_non_square_matrices", "230c", "230c ok"},
  {"GL_ARB_gpu_shader_fp64", "308", "308 Qel::GL::unsupported_extension: GL_ARB_gpu_shader_fp64"},
  {"GL_ARB_gpu_shader_fp64", "f380", "f380 Qel::GL::unsupported_extension: GL_ARB_gpu_shader_fp64"},
  {"GL_ARB_gpu_shader_fp64", "304", "304 ok"},
};

TEST(GLPixelFormat, TypesRequireNonSquareMatricesAndDoubles) {
  for (const auto &c: type_requirement_cases) {
    // Indexing out by the command word gives the rest of that output line, which here is the type
    // code and its result.
    auto out = run_probe("core", {"type", c.type}, "QELGL_DISABLE_EXTENSIONS", c.disabled);
    EXPECT_EQ(out["type"], c.want);
  }
}

}  // namespace gl_pixel_format_test
}  // namespace
