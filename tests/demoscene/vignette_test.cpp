// Vignette: the uniforms of its two laws and of its picture's aspect, its template, and the
// darkening it draws against post_effects_reference.py.
#include "demoscene/vignette.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/post_effect_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace vignette_test {

using Qel::DemoScene::Vignette;
namespace GL = Qel::GL;

namespace {

// Adds nothing to QelTest::PostEffectTest; the TEST_F cases below run under its setup, while the
// loader test further down uses plain TEST.
class VignetteTest : public QelTest::PostEffectTest {};

// Reads the uniform called name out of the vignette's shader data as a vector of floats, via
// QelTest::stored_floats.
std::vector<float> uniform_of(const Vignette &v, const char *name) {
  return QelTest::stored_floats(v.get_shader_data(), name);
}

// One call of set_optical(a, b) and the two uniforms it should produce; for a = 1, b = 0.5: b^2 =
// 0.25, pi * 0.25 = 0.78539818, (1 - 0.5)^2 = 0.25, (1 + 0.5)^2 = 2.25.
struct OpticalCase {
  float a;
  float b;
  // (a, b, b^2, pi b^2) and ((a - b)^2, (a + b)^2) by hand; empty: refused.
  std::vector<float> optical;
  // Written out as (a - b)^2 and (a + b)^2; a = b = 0.5 gives (0, 1).
  std::vector<float> range;
};
// The refused rows have b larger than a, a negative a, a negative b, and a NaN a.
const OpticalCase optical_cases[] = {
    {1.0f, 0.5f, {1.0f, 0.5f, 0.25f, 0.78539818f}, {0.25f, 2.25f}},
    {0.5f, 0.5f, {0.5f, 0.5f, 0.25f, 0.78539818f}, {0.0f, 1.0f}},
    {1.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f}},
    {0.4f, 0.5f, {}, {}},
    {-0.5f, 0.0f, {}, {}},
    {1.0f, -0.1f, {}, {}},
    {NAN, 0.5f, {}, {}},
};

// A refused call must leave "optical" at the value that Vignette(1.0f) starts with, so set_optical
// has to validate before it stores anything.
TEST_F(VignetteTest, OpticalNeedsARadiusNoLargerThanItsDistance) {
  for (const OpticalCase &c : optical_cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    Vignette v(1.0f);
    if (c.optical.empty()) {
      QelTest::expect_error<std::invalid_argument>([&] { v.set_optical(c.a, c.b); }, "Vignette::set_optical");
      EXPECT_EQ(uniform_of(v, "optical"), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.78539818f}));
      continue;
    }
    v.set_optical(c.a, c.b);
    EXPECT_EQ(uniform_of(v, "optical"), c.optical);
    EXPECT_EQ(uniform_of(v, "optical_range"), c.range);
  }
}

// Expected "natural" uniform for set_natural(r, s); for r = 0.5, s = 4: 2^-4 = 1/16, its root is
// 1/4, 1 / (1/4) - 1 = 3, and 3 / 0.25 = 12.
struct NaturalCase {
  float r;
  float s;
  // (1 / sqrt(2^-s) - 1) / r^2 by hand; negative: refused.
  float k;
};
// A k of -1 marks a refused call: here a zero or negative r, or a negative s.
const NaturalCase natural_cases[] = {
    {1.0f, 1.0f, 0.41421356f},  // sqrt 2 - 1
    {1.0f, 0.0f, 0.0f},
    {2.0f, 2.0f, 0.25f},        // (2 - 1) / 4
    {0.5f, 4.0f, 12.0f},        // (4 - 1) / 0.25
    {0.0f, 1.0f, -1.0f},
    {-1.0f, 1.0f, -1.0f},
    {1.0f, -0.5f, -1.0f},
};

// The ASSERT on the size keeps k[0] from being read out of range; 1e-6 allows for the float error
// in the square root.
TEST_F(VignetteTest, NaturalStopsDownBySAtRadiusR) {
  for (const NaturalCase &c : natural_cases) {
    SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.s));
    Vignette v(1.0f);
    if (c.k < 0) {
      QelTest::expect_error<std::invalid_argument>([&] { v.set_natural(c.r, c.s); }, "Vignette::set_natural");
      continue;
    }
    v.set_natural(c.r, c.s);
    const std::vector<float> k = uniform_of(v, "natural");
    ASSERT_EQ(k.size(), 1u);
    EXPECT_NEAR(k[0], c.k, 1e-6f);
  }
}

// Expected "coord_scale" for a picture of this size: the longer side maps to 1 and the shorter one
// to short / long.
struct ScaleCase {
  unsigned width;
  unsigned height;
  std::vector<float> want;
};
// For example, 1080 / 1920 = 0.5625 and 100 / 400 = 0.25; a square gives (1, 1).
const ScaleCase scale_cases[] = {
    {1920, 1080, {1.0f, 0.5625f}}, {1080, 1920, {0.5625f, 1.0f}}, {512, 512, {1.0f, 1.0f}}, {400, 100, {1.0f, 0.25f}}};

TEST_F(VignetteTest, TheLongerSideSpansTheWholeRadius) {
  for (const ScaleCase &c : scale_cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // create returns a raw pointer, which unique_ptr takes over here.
    const std::unique_ptr<Vignette> v(Vignette::Template().create(c.width, c.height));
    EXPECT_EQ(uniform_of(*v, "coord_scale"), c.want);
  }
}

// The defaults are optical (1, 0.5) and natural (1, 1). The loaded "optical 1 2" would fail
// set_optical because b > a, yet it is stored as given, since the check happens only in create.
TEST(VignetteTemplate, TheLoaderStoresIntegersUncheckedAndCreateChecksThem) {
  Vignette::Template t;
  EXPECT_EQ(t.optical.x, 1.0f);
  EXPECT_EQ(t.optical.y, 0.5f);
  EXPECT_EQ(t.natural.x, 1.0f);
  EXPECT_EQ(t.natural.y, 1.0f);
  Vignette::Template::Loader loader(t);
  QelTest::load_text(loader, "optical 1 2;\nnatural 3 4;\n", "main.seq");
  EXPECT_EQ(t.optical.x, 1.0f);
  EXPECT_EQ(t.optical.y, 2.0f);
  EXPECT_EQ(t.natural.x, 3.0f);
  EXPECT_EQ(t.natural.y, 4.0f);
}

TEST_F(VignetteTest, ATemplateWithBadValuesFailsWhenItMakesAVignette) {
  Vignette::Template t;
  Vignette::Template::Loader loader(t);
  QelTest::load_text(loader, "optical 0.4 0.5;\n", "main.seq");
  // The delete is there only in case create returns; the loaded optical (0.4, 0.5) must throw with
  // set_optical in its message.
  QelTest::expect_error<std::invalid_argument>([&] { delete t.create(64, 64); }, "Vignette::set_optical");
  t.optical = {1.0f, 0.5f};
  // Once optical is valid again, r = 0 makes create fail in set_natural instead.
  t.natural = {0.0f, 1.0f};
  QelTest::expect_error<std::invalid_argument>([&] { delete t.create(64, 64); }, "Vignette::set_natural");
}

// Optical (2, 1) gives range ((2 - 1)^2, (2 + 1)^2) = (1, 9), and natural (2, 2) gives (2 - 1) / 4
// = 0.25, as in natural_cases.
TEST_F(VignetteTest, TheTemplatesValuesReachTheVignette) {
  Vignette::Template t;
  t.optical = {2.0f, 1.0f};
  t.natural = {2.0f, 2.0f};
  const std::unique_ptr<Vignette> v(t.create(64, 64));
  EXPECT_EQ(uniform_of(*v, "optical_range"), (std::vector<float>{1.0f, 9.0f}));
  EXPECT_EQ(uniform_of(*v, "natural"), std::vector<float>{0.25f});
}

struct PictureCase {
  unsigned width;
  unsigned height;
  float a, b, r, s;
};
// The defaults at 16:9 (dark from rho 0.5, black from 1.5), a hard edge at rho 1 without
// natural falloff, and a narrow portrait picture.
const PictureCase picture_cases[] = {
    {32, 18, 1.0f, 0.5f, 1.0f, 1.0f}, {24, 24, 1.0f, 0.0f, 1.0f, 0.0f}, {18, 32, 0.5f, 0.25f, 0.8f, 2.0f}};

// Each case draws a fully white picture, so the output shows the darkening alone. The expected
// pixels come from reference_picture, called with the name "vignette" and the six values as
// strings; a channel may differ by one level at most.
TEST_F(VignetteTest, AWhitePictureShowsBothLaws) {
  for (const PictureCase &c : picture_cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::unique_ptr<GL::Texture2D> white = QelTest::byte_picture(
        c.width, c.height, std::vector<QelTest::Pixel>(c.width * c.height, QelTest::Pixel{255, 255, 255, 255}));
    Vignette::Template t;
    t.optical = {c.a, c.b};
    t.natural = {c.r, c.s};
    const std::unique_ptr<Vignette> v(t.create(c.width, c.height));
    const std::vector<QelTest::Pixel> got = QelTest::run_pass(*v, *white);
    const std::vector<QelTest::Pixel> want = QelTest::reference_picture(
        {"vignette", std::to_string(c.width), std::to_string(c.height), std::to_string(c.a), std::to_string(c.b),
         std::to_string(c.r), std::to_string(c.s)});
    EXPECT_LE(QelTest::worst_difference(got, want), 1);
  }
}

TEST_F(VignetteTest, AlphaAndHuePassThroughTheDarkening) {
  // A uniform colour with alpha 77 shows whether the effect scales the colour channels alike and
  // leaves alpha alone.
  const std::vector<QelTest::Pixel> pixels(16 * 16, QelTest::Pixel{200, 100, 50, 77});
  const std::unique_ptr<GL::Texture2D> picture = QelTest::byte_picture(16, 16, pixels);
  Vignette v(1.0f);
  // The darkening factor 0.99355 gives 200 -> 198.71 -> 199, 100 -> 99.36 -> 99, and 50 -> 49.68
  // -> 50. The pixel index 8 * 16 + 8 is row 8, column 8 of the 16-wide picture.
  const std::vector<QelTest::Pixel> got = QelTest::run_pass(v, *picture);
  // Pixel (8, 8) lies at rho 1/16 sqrt 2, inside the lit disc: only the natural law darkens,
  // by 1 / (1 + 2/256 (sqrt 2 - 1))^2 = 0.99355.
  EXPECT_EQ(got[8 * 16 + 8], (QelTest::Pixel{199, 99, 50, 77}));
  // Alpha has to stay 77 at every pixel, including the corners, where both laws darken the most.
  for (const QelTest::Pixel &p : got)
    ASSERT_EQ(p[3], 77);
}

}  // namespace

}  // namespace vignette_test
}  // namespace
