// Film grain: its template, its grain texture, its layer cycle, its uniforms, the picture
// it draws against post_effects_reference.py, and the sizes it refuses.
#include "strings/format.h"
#include "demoscene/film_grain.h"
#include "demoscene/grain_noise.h"
#include "gl/core/device.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/post_effect_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace film_grain_test {

using Qel::DemoScene::FilmGrain;
namespace GL = Qel::GL;

namespace {

class FilmGrainTest : public QelTest::PostEffectTest {};

// Reads size * size * layers red bytes; std::size_t{size} widens the product before it is
// multiplied, so large grains do not wrap in 32 bits.
std::vector<std::uint8_t> uploaded(const FilmGrain &grain, std::uint32_t size, std::uint32_t layers) {
  return QelTest::read_red_bytes(grain.get_grain(), std::size_t{size} * size * layers);
}

// The template's defaults, which the loader overrides one keyword at a time.
TEST(FilmGrainTemplate, HasTheDefaults) {
  FilmGrain::Template t;
  EXPECT_EQ(t.size, 256u);
  EXPECT_EQ(t.layers, 16u);
  EXPECT_EQ(t.coarseness, 2.0f);
  EXPECT_EQ(t.strength, 0.1f);
  // With a divisor of 1, the grain's size is not divided.
  EXPECT_EQ(t.get_size_divisor(), 1u);
}

TEST(FilmGrainTemplate, TheLoaderTakesItsFourKeywordsAndTheSizeDivisor) {
  FilmGrain::Template t;
  FilmGrain::Template::Loader loader(t);
  // "main.seq" only names the text in error messages.
  QelTest::load_text(loader, "coarseness 3;\nlayers 4;\nsize 32;\nstrength 1;\nsize_divisor 2;\n", "main.seq");
  EXPECT_EQ(t.coarseness, 3.0f);
  EXPECT_EQ(t.layers, 4u);
  EXPECT_EQ(t.size, 32u);
  EXPECT_EQ(t.strength, 1.0f);
  EXPECT_EQ(t.get_size_divisor(), 2u);
}

TEST(FilmGrainTemplate, ASizeThatIsNoIntegerIsRefused) {
  FilmGrain::Template t;
  FilmGrain::Template::Loader loader(t);
  EXPECT_THROW(QelTest::load_text(loader, "size 1.5;\n", "main.seq"), std::exception);
  // A failed load leaves the size as it was, 256.
  EXPECT_EQ(t.size, 256u);
}

// The texture has one mip level of single-channel bytes and holds exactly what make_grain_noise
// returns.
TEST_F(FilmGrainTest, TheDefaultsMakeSixteenLayersOf256SquaredFromTheGenerator) {
  FilmGrain grain(256, 16);
  const GL::Texture2DArray &texture = grain.get_grain();
  EXPECT_EQ(texture.get_width(), 256u);
  EXPECT_EQ(texture.get_height(), 256u);
  EXPECT_EQ(texture.get_depth(), 16u);
  EXPECT_EQ(texture.get_levels(), 1u);
  EXPECT_EQ(texture.get_format(), GL::R8);
  const std::vector<std::uint8_t> texels = uploaded(grain, 256, 16);
  // 0x8F is the low byte of the generator's first state, as grain_noise_test works out.
  EXPECT_EQ(texels[0], 0x8F);
  EXPECT_EQ(texels, Qel::DemoScene::make_grain_noise(256, 16));
}

// The generator starts from the same state for each instance, so two grains of one size match.
TEST_F(FilmGrainTest, TwoInstancesHoldTheSameGrain) {
  FilmGrain first(64, 3);
  FilmGrain second(64, 3);
  EXPECT_EQ(uploaded(first, 64, 3), uploaded(second, 64, 3));
}

// With an odd size the last row and column have no noise of their own and are filled, and those
// filled texels are uploaded too.
TEST_F(FilmGrainTest, AnOddSizeUploadsItsFilledEdge) {
  FilmGrain grain(7, 2);
  EXPECT_EQ(uploaded(grain, 7, 2), Qel::DemoScene::make_grain_noise(7, 2));
}

// Coarseness 2 is stored as 1 and 3 as 1.5; strength passes through unchanged.
TEST_F(FilmGrainTest, CoarsenessIsStoredHalvedAndStrengthAsItIs) {
  FilmGrain grain(8, 1);
  EXPECT_EQ(QelTest::stored_floats(grain.get_shader_data(), "coarseness"), std::vector<float>{1.0f});
  EXPECT_EQ(QelTest::stored_floats(grain.get_shader_data(), "strength"), std::vector<float>{0.1f});
  grain.set_coarseness(3.0f);
  grain.set_strength(0.75f);
  EXPECT_EQ(QelTest::stored_floats(grain.get_shader_data(), "coarseness"), std::vector<float>{1.5f});
  EXPECT_EQ(QelTest::stored_floats(grain.get_shader_data(), "strength"), std::vector<float>{0.75f});
}

struct CycleCase {
  std::uint32_t layers;
  std::vector<int> want;
};
// With three layers the frames use 1, 2, 0, 1: the first frame takes layer 1 and the count wraps
// modulo the layer count, so one layer always stays at 0 and two layers alternate.
const CycleCase cycle_cases[] = {{3, {1, 2, 0, 1}}, {1, {0, 0, 0}}, {2, {1, 0, 1}}};

TEST_F(FilmGrainTest, EachFrameTakesTheNextLayerStartingWithOne) {
  const std::unique_ptr<GL::Texture2D> picture = QelTest::byte_picture(4, 4, QelTest::pattern_pixels(4, 4));
  for (const CycleCase &c : cycle_cases) {
    SCOPED_TRACE(c.layers);
    FilmGrain grain(8, c.layers);
    std::vector<int> used;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      QelTest::run_pass(grain, *picture);
      // The layer is read after each pass, so it is the layer that pass drew with.
      used.push_back(QelTest::stored_int(grain.get_shader_data(), "grain_layer"));
    }
    EXPECT_EQ(used, c.want);
  }
}

struct PictureCase {
  unsigned width;
  unsigned height;
  std::uint32_t size;
  std::uint32_t layers;
  float strength;
};
// The grain tiles every size pixels; strength 1 multiplies by the grain itself.
const PictureCase picture_cases[] = {{20, 12, 8, 3, 0.5f}, {16, 16, 16, 2, 1.0f}, {9, 5, 4, 1, 0.1f}};

// Each case's picture is a different size from its grain, so the grain must tile.
TEST_F(FilmGrainTest, TheFirstFrameMultipliesTheColourByLayerOne) {
  for (const PictureCase &c : picture_cases) {
    SCOPED_TRACE(Qel::format("%ux%u grain %u x %u", c.width, c.height, c.size, c.layers));
    const std::unique_ptr<GL::Texture2D> picture =
        QelTest::byte_picture(c.width, c.height, QelTest::pattern_pixels(c.width, c.height));
    FilmGrain grain(c.size, c.layers);
    grain.set_strength(c.strength);
    const std::vector<QelTest::Pixel> got = QelTest::run_pass(grain, *picture);
    // The reference gets the layer the first frame uses: 1 when there is more than one layer,
    // otherwise 0.
    const std::vector<QelTest::Pixel> want = QelTest::reference_picture(
        {"grain", std::to_string(c.width), std::to_string(c.height), std::to_string(c.size), std::to_string(c.layers),
         std::to_string(c.layers > 1 ? 1 : 0), std::to_string(c.strength)});
    EXPECT_LE(QelTest::worst_difference(got, want), 1);
  }
}

TEST_F(FilmGrainTest, TheTemplateMakesGrainOfItsSizeWithItsSettings) {
  FilmGrain::Template t;
  t.size = 16;
  t.layers = 2;
  t.coarseness = 4;
  t.strength = 0.5f;
  // The grain's size comes from the template, not from the 1920 by 1080 picture, and coarseness 4
  // is stored halved, as 2.
  const std::unique_ptr<FilmGrain> made(t.create(1920, 1080));
  EXPECT_EQ(made->get_grain().get_width(), 16u);
  EXPECT_EQ(made->get_grain().get_depth(), 2u);
  EXPECT_EQ(QelTest::stored_floats(made->get_shader_data(), "coarseness"), std::vector<float>{2.0f});
  EXPECT_EQ(QelTest::stored_floats(made->get_shader_data(), "strength"), std::vector<float>{0.5f});
}

TEST_F(FilmGrainTest, SizesBeyondTheDevicesLimitsAreRefusedBeforeAllocating) {
  // Each size is one more than the device allows, and each must fail with a message naming the
  // limit.
  const GL::DeviceLimits &limits = GL::Device::get_current().get_info().limits;
  const std::uint32_t too_wide = limits.max_texture_size + 1;
  const std::uint32_t too_deep = limits.max_array_texture_layers + 1;
  QelTest::expect_error<std::invalid_argument>(
      [&] { FilmGrain grain(too_wide, 1); },
      Qel::format("FilmGrain: size %u is beyond the largest texture, %u", too_wide, limits.max_texture_size));
  QelTest::expect_error<std::invalid_argument>(
      [&] { FilmGrain grain(8, too_deep); },
      Qel::format("FilmGrain: %u layers are beyond the most an array texture holds, %u", too_deep,
                  limits.max_array_texture_layers));
  // 65536^2 is 0 in 32 bits.
  EXPECT_THROW(FilmGrain(65536, 1), std::invalid_argument);
  // Zero sizes or layers pass the limit checks and are refused by the texture's storage call
  // instead.
  QelTest::expect_error<std::invalid_argument>([] { FilmGrain grain(0, 4); }, "Texture3D::storage");
  QelTest::expect_error<std::invalid_argument>([] { FilmGrain grain(8, 0); }, "Texture3D::storage");
}

}  // namespace

}  // namespace film_grain_test
}  // namespace
