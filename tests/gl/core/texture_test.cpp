/*
 * Tests GL::Texture and its 1D, 2D, array, 3D, cube and multisample subclasses against a live GL
 * context. The cases cover level counting, the rules for repeating storage, stored formats with
 * their swizzles, level and data sizes, bounds on uploads, and byte-exact readback through
 * read_level. AsyncTransfer is checked against sub_image, and unload against the device's scratch
 * texture. TexturePaths reruns the TextureTest group on other GL paths and checks the calls traced
 * on the classic path. The scratch-binding test runs only in such a rerun.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace texture_test {

namespace GL = Qel::GL;
using QelTest::counting_bytes;
using QelTest::read_level;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Adds nothing of its own; it groups the tests under TextureTest so that TexturePaths can rerun
// them with the "TextureTest.*" filter.
class TextureTest: public QelTest::GLTest { };

}  // namespace

TEST(TextureLevels, CountIsTheBitLength) {
  // The level count is the bit length of the size: 255 has 8 bits and 256 has 9, 4096 gives 13 and
  // 0 gives 0.
  const unsigned cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {255, 8}, {256, 9}, {4096, 13}};
  for (const auto &c: cases)
    EXPECT_EQ(GL::Texture::count_levels(c[0]), c[1]) << c[0];
}

TEST_F(TextureTest, StorageIsGivenOnce) {
  GL::Texture2D a, b;
  // A zero height is refused as invalid_argument.
  EXPECT_THROW(a.storage(GL::RGBA8, 0, 4), std::invalid_argument);
  a.storage(GL::RGBA8, 256, 256, 3);
  EXPECT_EQ(a.get_levels(), 3u);
  // A requested count above the full chain is clamped: 256 allows 9 levels, so asking for 20 gives
  // 9.
  b.storage(GL::RGBA8, 256, 256, 20);
  EXPECT_EQ(b.get_levels(), 9u);
  // Repeating storage is accepted only with the same format and size, and with a level count of 0
  // or the stored 9. One level, a width of 128 or RGB8 are each refused.
  EXPECT_NO_THROW(b.storage(GL::RGBA8, 256, 256, 0));
  EXPECT_NO_THROW(b.storage(GL::RGBA8, 256, 256, 9));
  EXPECT_THROW(b.storage(GL::RGBA8, 256, 256, 1), GL::incompatible_data);
  EXPECT_THROW(b.storage(GL::RGBA8, 128, 256, 0), GL::incompatible_data);
  EXPECT_THROW(b.storage(GL::RGB8, 256, 256, 0), GL::incompatible_data);
}

TEST_F(TextureTest, StoredFormatAndSwizzle) {
  struct Case { GL::PixelFormat requested, stored; GL::ComponentSwizzle swizzle; };
  // Luminance and BGR formats are stored as R, RG or RGB, and the swizzle restores the requested
  // layout when sampled. get_format still reports the requested format.
  const Case cases[] = {
    {GL::LUMINANCE8_ALPHA8, GL::RG8, GL::RG_TO_LUMINANCE_ALPHA},
    {GL::LUMINANCE8, GL::R8, GL::R_TO_LUMINANCE},
    {GL::BGR8, GL::RGB8, GL::RGB_TO_BGR},
    {GL::RGBA8, GL::RGBA8, GL::NO_SWIZZLE},
    {GL::SRGB8_ALPHA8, GL::SRGB8_ALPHA8, GL::NO_SWIZZLE},
  };
  for (const Case &c: cases) {
    GL::Texture2D t;
    t.storage(c.requested, 2, 2, 1);
    EXPECT_EQ(t.get_format(), c.requested);
    EXPECT_EQ(t.get_storage_format(), c.stored) << std::hex << c.requested;
    EXPECT_EQ(t.get_swizzle(), c.swizzle) << std::hex << c.requested;
  }
}

TEST_F(TextureTest, SwizzleReachesGL) {
  GL::Texture2D luminance;
  luminance.storage(GL::LUMINANCE8, 2, 2, 1);
  // Releases the scratch binding the library holds before the test binds the texture by hand for
  // the query.
  GL::OpenGLTexture::unbind_scratch();
  glBindTexture(GL_TEXTURE_2D, luminance.get_id());
  GLint swizzle[4] = {};
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glBindTexture(GL_TEXTURE_2D, 0);
  // R_TO_LUMINANCE reaches GL as red in all three colour channels and a constant one in alpha.
  const GLint expected[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
  EXPECT_EQ(std::vector<GLint>(swizzle, swizzle + 4), std::vector<GLint>(expected, expected + 4));
}

TEST_F(TextureTest, LuminanceSamplesAsGrey) {
  struct Case { GL::PixelFormat format; Bytes texel, sampled; };
  // 0x80 samples as opaque grey. In LUMINANCE8_ALPHA8 the second byte becomes alpha. BGRA8
  // reverses the first three bytes.
  const Case cases[] = {
    {GL::LUMINANCE8, {0x80}, {0x80, 0x80, 0x80, 0xFF}},
    {GL::LUMINANCE8_ALPHA8, {0x40, 0x20}, {0x40, 0x40, 0x40, 0x20}},
    {GL::BGRA8, {1, 2, 3, 4}, {3, 2, 1, 4}},
    {GL::RGBA8, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case &c: cases) {
    GL::Texture2D t;
    t.storage(c.format, 1, 1, 1);
    t.image(0, c.texel.data());
    EXPECT_EQ(QelTest::sample_in_shader(t), c.sampled) << std::hex << c.format;
  }
}

TEST_F(TextureTest, LevelSizes) {
  GL::Texture2D wide, row;
  wide.storage(GL::RGBA8, 256, 64);
  // For 256x64, level 6 is 256 >> 6 = 4 by 64 >> 6 = 1. Level 8 is 1x1 because the height stops at
  // 1. Level 9 lies past the 9 levels and reports 0x0.
  auto l6 = wide.get_level_size(6), l8 = wide.get_level_size(8), l9 = wide.get_level_size(9);
  EXPECT_EQ(l6.width, 4u);
  EXPECT_EQ(l6.height, 1u);
  EXPECT_EQ(l8.width, 1u);
  EXPECT_EQ(l8.height, 1u);
  EXPECT_EQ(l9.width, 0u);
  EXPECT_EQ(l9.height, 0u);
  row.storage(GL::RGBA8, 300, 1);
  // The count follows the larger side: 300 has a bit length of 9.
  EXPECT_EQ(row.get_levels(), 9u);

  GL::Texture1D line;
  line.storage(GL::RGBA8, 300);
  // Each size halves with truncation (75 gives 37) and ends at 1; level 9 is past the end and
  // reports 0.
  const unsigned sizes_1d[] = {300, 150, 75, 37, 18, 9, 4, 2, 1, 0};
  for (unsigned level = 0; level < 10; ++level)
    EXPECT_EQ(line.get_level_size(level), sizes_1d[level]);

  GL::Texture3D volume;
  volume.storage(GL::R8, 4, 4, 64);
  // The depth of 64 sets 7 levels. At level 3 the sides give 4 >> 3 = 0, raised to 1, while the
  // depth gives 64 >> 3 = 8.
  EXPECT_EQ(volume.get_levels(), 7u);
  auto v3 = volume.get_level_size(3), v6 = volume.get_level_size(6);
  EXPECT_EQ(v3.width * 100 + v3.height * 10 + v3.depth, 1u * 100 + 1 * 10 + 8);
  EXPECT_EQ(v6.width * 100 + v6.height * 10 + v6.depth, 111u);

  GL::Texture2DArray layers;
  layers.storage(GL::RGBA8, 256, 256, 16);
  // Array layers do not shrink: the depth stays 16 at level 8, and the level count comes from 256
  // alone.
  EXPECT_EQ(layers.get_levels(), 9u);
  EXPECT_EQ(layers.get_level_size(8).depth, 16u);

  GL::TextureCube cube;
  cube.storage(GL::RGBA8, 512);
  // 512 gives 10 levels; level 9 is 1, and level 10 is past the end and reports 0.
  EXPECT_EQ(cube.get_levels(), 10u);
  EXPECT_EQ(cube.get_level_size(9), 1u);
  EXPECT_EQ(cube.get_level_size(10), 0u);
}

TEST_F(TextureTest, UploadsStayInside) {
  GL::Texture2D t;
  Bytes pixels(10 * 4);
  // Uploading before storage is an invalid_operation.
  EXPECT_THROW(t.sub_image(0, 0, 0, 1, 1, pixels.data()), GL::invalid_operation);
  t.storage(GL::RGBA8, 256, 256);
  // 250 + 10 exceeds 256, and level 9 is past the last level, 8. 246 + 10 = 256 fits exactly.
  EXPECT_THROW(t.sub_image(0, 250, 0, 10, 1, pixels.data()), std::out_of_range);
  EXPECT_THROW(t.sub_image(9, 0, 0, 1, 1, pixels.data()), std::out_of_range);
  EXPECT_NO_THROW(t.sub_image(0, 246, 0, 10, 1, pixels.data()));
  GL::Texture2DMultisample ms;
  // A multisample texture takes no pixel uploads.
  EXPECT_THROW(ms.image(0, pixels.data()), GL::invalid_operation);
}

TEST_F(TextureTest, DataSize) {
  GL::Texture2D one, three;
  EXPECT_EQ(one.get_data_size(), 0u);
  one.storage(GL::RGBA8, 4, 4, 1);
  three.storage(GL::RGBA8, 4, 4, 3);
  EXPECT_EQ(one.get_data_size(), 64u);
  EXPECT_EQ(three.get_data_size(), 84u);  // 64 + 16 + 4
  three.unload();
  EXPECT_EQ(three.get_id(), 0u);
  EXPECT_EQ(three.get_data_size(), 0u);

  GL::Texture2DArray layers;
  layers.storage(GL::R8, 4, 4, 3, 2);
  EXPECT_EQ(layers.get_data_size(), 60u);  // 3 x (16 + 4)
  GL::Texture2DMultisample ms;
  ms.storage(GL::RGBA8, 4, 4, 4);
  // 4 x 4 texels x 4 bytes x 4 samples = 256.
  EXPECT_EQ(ms.get_data_size(), 256u);
  GL::TextureCube cube;
  cube.storage(GL::RGBA8, 4, 1);
  EXPECT_EQ(cube.get_data_size(), 384u);  // six faces of 64
  GL::Texture3D volume;
  volume.storage(GL::R8, 4, 4, 4, 2);
  EXPECT_EQ(volume.get_data_size(), 72u);  // 64 + 8: depth halves too
}

TEST_F(TextureTest, MultisampleSamplesWithinTheDevice) {
  // Zero samples or more than the device limit are refused. Repeating the same count is accepted,
  // and a different count is incompatible.
  unsigned limit = QelTest::gl_device().get_info().limits.max_samples;
  GL::Texture2DMultisample a, b;
  EXPECT_THROW(a.storage(GL::RGBA8, 4, 4, 0), std::invalid_argument);
  EXPECT_THROW(a.storage(GL::RGBA8, 4, 4, limit + 1), std::invalid_argument);
  b.storage(GL::RGBA8, 4, 4, limit);
  EXPECT_NO_THROW(b.storage(GL::RGBA8, 4, 4, limit));
  EXPECT_THROW(b.storage(GL::RGBA8, 4, 4, 1), GL::incompatible_data);
}

// Byte-exact readback; also run on the bound and the classic path (TexturePaths).
TEST_F(TextureTest, OddRowsOfOneByte) {
  GL::Texture2D t;
  // Rows of 3 bytes are not a multiple of 4, so the comparison holds only if row alignment is
  // handled on both upload and readback.
  t.storage(GL::R8, 3, 3, 1);
  Bytes pixels = counting_bytes(9, 1);
  t.image(0, pixels.data());
  EXPECT_EQ(read_level(t, 0), pixels);
}

TEST_F(TextureTest, RectanglesOfRGBA) {
  GL::Texture2D t;
  t.storage(GL::RGBA8, 4, 4, 2);
  Bytes pixels = counting_bytes(64);
  t.image(0, pixels.data());
  Bytes patch = counting_bytes(2 * 4, 200);
  t.sub_image(0, 1, 2, 2, 1, patch.data());
  // The 2x1 patch starts at x = 1, y = 2. In rows 4 texels wide that is (2 * 4 + 1) * 4 = 36 bytes
  // in.
  std::memcpy(pixels.data() + (2 * 4 + 1) * 4, patch.data(), patch.size());
  EXPECT_EQ(read_level(t, 0), pixels);
  // Level 1 of a 4x4 texture is 2x2, which is 16 bytes.
  Bytes level1 = counting_bytes(16, 100);
  t.image(1, level1.data());
  EXPECT_EQ(read_level(t, 1), level1);
}

TEST_F(TextureTest, SixCubeFaces) {
  GL::TextureCube cube;
  cube.storage(GL::RGBA8, 2, 1);
  // image(0, ...) on a cube takes all six faces from one array, face i at byte i * 16.
  Bytes faces = counting_bytes(6 * 16, 7);
  cube.image(0, faces.data());
  for (unsigned face = 0; face < 6; ++face)
    EXPECT_EQ(read_level(cube, 0, GL::get_gl_cube_face(face)),
              Bytes(faces.begin() + face * 16, faces.begin() + (face + 1) * 16)) << face;
  Bytes one = counting_bytes(16, 50);
  // The per-face overload replaces only NEGATIVE_Y.
  cube.image(GL::NEGATIVE_Y, 0, one.data());
  EXPECT_EQ(read_level(cube, 0, GL::get_gl_cube_face(GL::NEGATIVE_Y)), one);
}

TEST_F(TextureTest, ArrayLayersAndVolumes) {
  GL::Texture2DArray layers;
  // One 2x2 RG8 layer is 8 bytes, so layer 1 occupies bytes 8 to 15 of the level.
  layers.storage(GL::RG8, 2, 2, 3, 1);
  Bytes all = counting_bytes(3 * 8);
  layers.image(0, all.data());
  Bytes middle = counting_bytes(8, 90);
  layers.layer_image(0, 1, middle.data());
  std::memcpy(all.data() + 8, middle.data(), 8);
  EXPECT_EQ(read_level(layers, 0), all);
  // Only layers 0 to 2 exist.
  EXPECT_THROW(layers.layer_image(0, 3, middle.data()), std::out_of_range);

  GL::Texture3D volume;
  volume.storage(GL::R8, 2, 2, 2, 1);
  Bytes box = counting_bytes(8, 30);
  volume.image(0, box.data());
  EXPECT_EQ(read_level(volume, 0), box);

  GL::Texture1D line;
  line.storage(GL::RGBA8, 3, 1);
  Bytes texels = counting_bytes(12, 60);
  line.image(0, texels.data());
  EXPECT_EQ(read_level(line, 0), texels);
}

TEST_F(TextureTest, TransferEqualsSubImage) {
  GL::Texture2D direct, transferred;
  direct.storage(GL::RGBA8, 4, 4, 1);
  transferred.storage(GL::RGBA8, 4, 4, 1);
  Bytes zeros(64);
  direct.image(0, zeros.data());
  transferred.image(0, zeros.data());
  Bytes patch = counting_bytes(3 * 2 * 4, 17);
  direct.sub_image(0, 1, 1, 3, 2, patch.data());
  {
    // The transfer covers the 3x2 region at (1, 1), which is 24 bytes of RGBA8. The unpack buffer
    // binding reads 0 both while it is open and after the closing brace ends it. From then on the
    // texture matches the one written by sub_image.
    GL::Texture2D::AsyncTransfer transfer(transferred, 0, 1, 1, 3, 2);
    ASSERT_EQ(transfer.get_size(), patch.size());
    std::memcpy(transfer.get_address(), patch.data(), patch.size());
    GLint unpack = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    EXPECT_EQ(unpack, 0);
  }
  GLint unpack = -1;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
  EXPECT_EQ(unpack, 0);
  EXPECT_EQ(read_level(transferred, 0), read_level(direct, 0));
}

TEST_F(TextureTest, UnloadedTextureIsMadeAgain) {
  GL::Texture2D t;
  t.storage(GL::RGBA8, 2, 2, 1);
  t.unload();
  // After unload the device's scratch_texture is null, so it does not point at a texture that has
  // no GL object.
  EXPECT_EQ(QelTest::gl_device().scratch_texture, nullptr);
  EXPECT_EQ(t.get_data_size(), 0u);
}

TEST(TexturePaths, ReadbackOnEveryPath) {
  // Reruns every TextureTest test on each path in gl_paths whose disabled flag is set.
  for (const QelTest::GLPath &path: QelTest::gl_paths)
    if (*path.disabled)
      QelTest::rerun_tests("TextureTest.*", path);
}

// On the bound path: rebinding only for another texture, unbinding only for another target.
TEST_F(TextureTest, ScratchBindingOnTheBoundPath) {
  // Meaningful only inside the rerun started by TexturePaths, on a path without direct state
  // access.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in TexturePaths";
  ASSERT_FALSE(GL::ARB_direct_state_access);
  auto &device = QelTest::gl_device();
  auto flat = std::make_unique<GL::Texture2D>();
  flat->storage(GL::RGBA8, 4, 4, 3);
  // Giving storage makes the texture the scratch one. A texture of another target then takes its
  // place, and GL_TEXTURE_2D is left unbound.
  EXPECT_EQ(device.scratch_texture, flat.get());
  GL::TextureCube cube;
  cube.storage(GL::RGBA8, 4, 1);
  EXPECT_EQ(device.scratch_texture, &cube);
  GLint bound_2d = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_2d);
  EXPECT_EQ(bound_2d, 0);
  Bytes pixels(16 * 4);
  // Uploading to flat makes it the scratch texture again, so destroying it must clear the device's
  // pointer.
  flat->image(0, pixels.data());
  flat.reset();
  EXPECT_EQ(device.scratch_texture, nullptr);
}

TEST(TexturePaths, CallsOfTheClassicPath) {
  auto calls = QelTest::trace_tests("TextureTest.ScratchBindingOnTheBoundPath", QelTest::classic_path());
  // Three levels give GL_TEXTURE_MAX_LEVEL 2. Storage allocates with null pixels: 3 levels of the
  // 2D texture plus one level on each of the six cube faces.
  EXPECT_EQ(QelTest::count_calls(calls, "glTexParameteri(target = GL_TEXTURE_2D, pname = GL_TEXTURE_MAX_LEVEL, param = 2)"), 1);
  EXPECT_EQ(QelTest::count_calls(calls, "glTexImage2D(target = GL_TEXTURE_2D, "), 3);
  EXPECT_EQ(QelTest::count_calls(calls, "pixels = NULL)"), 3 + 6);
  // The cube is bound after GL_TEXTURE_2D is unbound.
  int unbind_2d = -1, bind_cube = -1;
  // Records the first index of each call. If no cube bind is found, bind_cube stays -1 and the
  // ordering check fails.
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (unbind_2d < 0 && calls[i].find("glBindTexture(target = GL_TEXTURE_2D, texture = 0)") != std::string::npos)
      unbind_2d = i;
    if (bind_cube < 0 && calls[i].find("glBindTexture(target = GL_TEXTURE_CUBE_MAP, texture = ") != std::string::npos)
      bind_cube = i;
  }
  EXPECT_GE(unbind_2d, 0);
  EXPECT_LT(unbind_2d, bind_cube);
}

}  // namespace texture_test
}  // namespace
