/*
 * Tests Texture2D on a live GL context. It checks the internal format and swizzle the driver
 * reports, texels read back beside ImageMagick decodes, how many levels storage makes and how many
 * get sampled, and the errors of storage, image and sub_image. The helpers query GL directly
 * through entry points looked up by name, so these checks do not rely on the class under test.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "graphics/image.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace texture_2d_test {

namespace GL = Qel::GL;
using Bytes = std::vector<std::uint8_t>;
using QelTest::error_text;

namespace {

class Texture2DTest: public QelTest::GLTest { };

// Casts the looked-up address to F; each caller must name the PFN type that matches the named
// function.
template<typename F>
F entry(const char *name) {
  return reinterpret_cast<F>(GL::get_proc_address(name));
}

GLint level_parameter(const GL::Texture &t, GLenum name) {
  GLint value = -1;
  entry<PFNGLGETTEXTURELEVELPARAMETERIVPROC>("glGetTextureLevelParameteriv")(t.get_id(), 0, name, &value);
  return value;
}

std::vector<GLint> texture_parameters(const GL::Texture &t, GLenum name, unsigned n) {
  // GL writes as many values as the parameter has, so n must cover them: 4 for
  // GL_TEXTURE_SWIZZLE_RGBA, 1 for GL_TEXTURE_MAX_LEVEL.
  std::vector<GLint> values(n, -1);
  entry<PFNGLGETTEXTUREPARAMETERIVPROC>("glGetTextureParameteriv")(t.get_id(), name, values.data());
  return values;
}

GLint max_level(const GL::Texture &t) {
  return texture_parameters(t, GL_TEXTURE_MAX_LEVEL, 1)[0];
}

}  // namespace

TEST_F(Texture2DTest, StoredFormatsAsTheDriverHasThem) {
  // Each format comes with the internal format GL must report and the swizzle that gives its
  // channels back. For example, LUMINANCE8_ALPHA8 is kept as RG8, with red read as all three
  // colours and green read as alpha.
  struct Case { GL::PixelFormat format; GLint internal; std::vector<GLint> swizzle; };
  const Case cases[] = {
    {GL::LUMINANCE8_ALPHA8, GL_RG8, {GL_RED, GL_RED, GL_RED, GL_GREEN}},
    {GL::BGR8, GL_RGB8, {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}},
    {GL::RGBA8, GL_RGBA8, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {GL::SRGB8_ALPHA8, GL_SRGB8_ALPHA8, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
  };
  for (const Case &c: cases) {
    GL::Texture2D t;
    t.storage(c.format, 4, 4, 1);
    EXPECT_EQ(level_parameter(t, GL_TEXTURE_INTERNAL_FORMAT), c.internal) << std::hex << c.format;
    EXPECT_EQ(texture_parameters(t, GL_TEXTURE_SWIZZLE_RGBA, 4), c.swizzle) << std::hex << c.format;
  }
}

// GL keeps the rows bottom first, as the images do; the reference prints them top first.
TEST_F(Texture2DTest, ImagesReadBackAsImageMagickDecodesThem) {
  // row_bytes is the width times the bytes per pixel, 3 x 3 = 9 here, and is the row size
  // bottom_row_first flips by.
  struct Case { const char *file; const char *kind; std::size_t row_bytes; };
  const Case cases[] = {
    {"rgb-3x2.png", "rgb", 9},
    // Rows padded to 12 bytes in the file and in the decoded image; blue first is
    // stored as red first, so GL's red channel holds blue.
    {"bgr-3x2.bmp", "bgr", 9},
  };
  for (const Case &c: cases) {
    GL::Texture2D t;
    t.load_image(QelTest::image_fixture(c.file), 0);
    std::string reference = QelTest::convert_raw(QelTest::image_fixture(c.file), c.kind);
    EXPECT_EQ(QelTest::read_level(t, 0), QelTest::bottom_row_first(reference, c.row_bytes)) << c.file;
  }
}

TEST_F(Texture2DTest, AnImageGivesTheFullChainAndSamplesLevelZeroOnly) {
  Qel::Graphics::Image picture;
  picture.load_file(QelTest::texture_fixture("rgb-640x480.png"));
  for (bool srgb: {false, true}) {
    GL::Texture2D t;
    t.set_srgb_images(srgb);
    t.image(picture, 0);
    EXPECT_EQ(t.get_format(), srgb ? GL::SRGB8 : GL::RGB8);
    // The wider side, 640, halves down to 1 in 10 levels: 640, 320, 160, 80, 40, 20, 10, 5, 2, 1.
    EXPECT_EQ(t.get_levels(), 10u);
    EXPECT_EQ(t.get_sampled_levels(), 1u);
    EXPECT_EQ(max_level(t), 0);
  }
}

TEST_F(Texture2DTest, SampledLevelsGrowWithUploadsAndMipmaps) {
  Qel::Graphics::Image picture;
  picture.load_file(QelTest::texture_fixture("rgb-64x64.png"));
  GL::Texture2D uploaded, generated;
  uploaded.image(picture, 0);
  // A 64x64 image has 7 levels; level 1 is 32x32 and level 3 is 8x8, at 3 bytes a texel.
  Bytes level1(32 * 32 * 3), level3(8 * 8 * 3);
  uploaded.image(3, level3.data());
  EXPECT_EQ(max_level(uploaded), 0);  // level 1 and 2 still hold nothing
  uploaded.image(1, level1.data());
  // Levels 0 and 1 now run unbroken, so sampling reaches level 1; level 3 stays out while level 2
  // is empty.
  EXPECT_EQ(max_level(uploaded), 1);
  EXPECT_EQ(uploaded.get_sampled_levels(), 2u);

  generated.image(picture, 0);
  generated.generate_mipmap();
  // generate_mipmap fills all 7 levels of 64x64, so the last sampled level is 6.
  EXPECT_EQ(max_level(generated), 6);
  EXPECT_EQ(generated.get_sampled_levels(), 7u);
}

TEST_F(Texture2DTest, StorageErrors) {
  GL::Texture2D t;
  // A zero width fails with the message Texture2D::storage, and a zero height fails with
  // std::invalid_argument.
  EXPECT_EQ(error_text([&] { t.storage(GL::RGBA8, 0, 16); }), "Texture2D::storage");
  EXPECT_THROW(t.storage(GL::RGBA8, 16, 0), std::invalid_argument);
  Bytes pixels(16 * 16 * 4);
  // With no storage yet, a whole-level upload fails, and its message names Texture2D::sub_image.
  EXPECT_THROW(t.image(0, pixels.data()), GL::invalid_operation);
  EXPECT_EQ(error_text([&] { t.image(0, pixels.data()); }), "Texture2D::sub_image");

  t.storage(GL::RGBA8, 256, 256);
  EXPECT_EQ(t.get_levels(), 9u);
  // Remaking storage with the same format and size passes with 0 or 9 levels, which both match the
  // 9-level chain (256 down to 1) made above; 1 level does not match, so it throws.
  EXPECT_NO_THROW(t.storage(GL::RGBA8, 256, 256, 0));
  EXPECT_NO_THROW(t.storage(GL::RGBA8, 256, 256, 9));
  EXPECT_THROW(t.storage(GL::RGBA8, 256, 256, 1), GL::incompatible_data);
  EXPECT_EQ(error_text([&] { t.storage(GL::RGBA8, 256, 256, 1); }), "Texture2D::storage");
}

// Rectangles are checked against the size of their own level, with sums that cannot wrap.
TEST_F(Texture2DTest, RectanglesInsideTheirLevel) {
  // A rectangle fits when x + w and y + h stay within its own level, which is 256 halved per
  // level. Level 1 is 128, so x 118 + w 10 fits and x 120 does not. Level 9 lies past levels 0 to
  // 8, so even a 0x0 rectangle fails. In the last two rows, 10 + 0xFFFFFFF8 wraps in 32 bits to 2.
  struct Case { unsigned level, x, y, w, h; bool fits; };
  const Case cases[] = {
    {0, 246, 0, 10, 1, true},
    {0, 250, 0, 10, 1, false},
    {9, 0, 0, 1, 1, false},
    {9, 0, 0, 0, 0, false},
    {8, 0, 0, 1, 1, true},
    {1, 118, 0, 10, 1, true},
    {1, 120, 0, 10, 1, false},   // inside level 0, outside level 1's 128
    {2, 0, 60, 1, 5, false},
    {0, 10, 0, 0xFFFFFFF8u, 1, false},
    {0, 0, 10, 1, 0xFFFFFFF8u, false},
  };
  GL::Texture2D t;
  t.storage(GL::RGBA8, 256, 256);
  // 40 bytes cover the largest fitting rectangle, 10x1 RGBA8.
  Bytes pixels(10 * 4);
  for (const Case &c: cases) {
    if (c.fits) {
      EXPECT_NO_THROW(t.sub_image(c.level, c.x, c.y, c.w, c.h, pixels.data())) << c.level << " " << c.x;
    } else {
      EXPECT_THROW(t.sub_image(c.level, c.x, c.y, c.w, c.h, pixels.data()), std::out_of_range) << c.level << " " << c.x;
      // Constructing an AsyncTransfer checks the same rectangle and throws the same exception.
      EXPECT_THROW(GL::Texture2D::AsyncTransfer(t, c.level, c.x, c.y, c.w, c.h), std::out_of_range) << c.level;
    }
  }
}

TEST_F(Texture2DTest, LevelDataMustHaveTheLevelsSize) {
  GL::Texture2D t;
  t.storage(GL::RGBA8, 4, 2, 2);
  Bytes pixels(4 * 2 * 4);
  EXPECT_EQ(t.get_level_data_size(0), 32u);
  EXPECT_EQ(t.get_level_data_size(1), 8u);  // 2 x 1
  // The byte count must equal the level's size, 4 x 2 x 4 = 32: one short fails with the message
  // Texture::image, and one over fails with incompatible_data.
  EXPECT_EQ(error_text([&] { t.image(0, pixels.data(), 31); }), "Texture::image");
  EXPECT_THROW(t.image(0, pixels.data(), 33), GL::incompatible_data);
  EXPECT_NO_THROW(t.image(0, pixels.data(), 32));
}

TEST_F(Texture2DTest, UnloadedStorageIsMadeAgainBySameValues) {
  GL::Texture2D t;
  t.storage(GL::RGBA8, 2, 2, 1);
  t.unload();
  // 16 bytes, one 2x2 RGBA8 level, counting up from 3.
  Bytes pixels = QelTest::counting_bytes(16, 3);
  EXPECT_THROW(t.image(0, pixels.data()), GL::invalid_operation);
  // After unload, uploads fail and only storage with the same values is accepted; that storage
  // call gives the texture a nonzero id again.
  EXPECT_THROW(t.storage(GL::RGBA8, 4, 4, 1), GL::incompatible_data);
  t.storage(GL::RGBA8, 2, 2, 1);
  ASSERT_NE(t.get_id(), 0u);
  t.image(0, pixels.data());
  EXPECT_EQ(QelTest::read_level(t, 0), pixels);
}

}  // namespace texture_2d_test
}  // namespace
