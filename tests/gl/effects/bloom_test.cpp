// Bloom: its kernel and setters, its template's sizes, and the pictures it draws, against
// bloom_reference.py.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/program_data.h"
#include "gl/effects/bloom.h"
#include "tests/gl/effects/post_processor_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace bloom_test {

namespace GL = Qel::GL;

namespace {

using QelTest::Pixel;
using QelTest::worst_difference;

class BloomTest: public QelTest::PostProcessorTest { };

struct KernelCase {
  float radius;
  int size;
};
// size = int(3 r), at most 9.
const KernelCase kernel_cases[] = {{2.0f, 6}, {3.0f, 9}, {10.0f, 9}, {0.3f, 0}, {1.0f, 3}};

// Each radius sets "size" as the half-width of the kernel. The "factors" array always has 19
// slots, which is 2 * 9 + 1. Tap k sits at offset k - size from the centre, so taps 0 to 2 * size
// are the ones in use, and the checks below cover symmetry, the Gaussian ratio, the sum and the
// zeroed tail.
TEST_F(BloomTest, TheKernelIsANormalisedSymmetricGaussian) {
  for (const KernelCase &c: kernel_cases) {
    SCOPED_TRACE(c.radius);
    GL::Bloom bloom(16, 16);
    bloom.set_radius(c.radius);
    EXPECT_EQ(QelTest::stored_int(bloom.get_shader_data(), "size"), c.size);
    const std::vector<float> factors = QelTest::stored_floats(bloom.get_shader_data(), "factors");
    ASSERT_EQ(factors.size(), 19u);
    double sum = 0;
    // Only the 2 * size + 1 taps in use are checked here. For size 0 this is the single tap 0,
    // which must hold the whole weight.
    for (int k = 0; k <= 2 * c.size; ++k) {
      sum += factors[k];
      EXPECT_FLOAT_EQ(factors[k], factors[2 * c.size - k]) << k;
      // Neighbouring weights keep the Gaussian's ratio e^(-(2d + 1) / (2 r^2)).
      if (k > c.size) {
        // d is the earlier tap's distance from the centre. For radius 2 (size 6) and k 7, d is 0
        // and the ratio is e^(-1/8), about 0.8825.
        const int d = k - 1 - c.size;
        EXPECT_NEAR(factors[k] / factors[k - 1], std::exp(-(2.0 * d + 1) / (2.0 * c.radius * c.radius)), 1e-5) << k;
      }
    }
    // The used weights must add to 1, so a blur of a flat picture keeps its level.
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // The unused tail past 2 * size must be zero, not left over. At size 9 this loop runs no
    // times.
    for (int k = 2 * c.size + 1; k < 19; ++k)
      EXPECT_EQ(factors[k], 0.0f) << k;
  }
}

// Radius 3 first fills all 19 slots with nonzero weights. Checking slot 1 after radius 0.3 (size
// int(0.9) = 0) shows the shorter kernel clears what the longer one left.
TEST_F(BloomTest, ASmallRadiusCopiesWithTheSingleWeightOne) {
  GL::Bloom bloom(16, 16);
  bloom.set_radius(3.0f);
  bloom.set_radius(0.3f);
  EXPECT_EQ(QelTest::stored_floats(bloom.get_shader_data(), "factors")[0], 1.0f);
  EXPECT_EQ(QelTest::stored_floats(bloom.get_shader_data(), "factors")[1], 0.0f);
}

// Strength 0 and 1 are both accepted as bounds. Radius 1 then stores size 3, and the refusals that
// follow must leave both that size and strength 1 untouched.
TEST_F(BloomTest, RadiusAboveZeroAndStrengthFromZeroToOneAreAccepted) {
  GL::Bloom bloom(16, 16);
  bloom.set_strength(0.0f);
  bloom.set_strength(1.0f);
  EXPECT_EQ(QelTest::stored_floats(bloom.get_shader_data(), "strength"), std::vector<float>{1.0f});
  bloom.set_radius(1.0f);
  for (float radius: {0.0f, -1.0f})
    QelTest::expect_exception<std::invalid_argument>([&] { bloom.set_radius(radius); }, "Bloom::set_radius");
  for (float strength: {-0.1f, 1.1f})
    QelTest::expect_exception<std::invalid_argument>([&] { bloom.set_strength(strength); }, "Bloom::set_strength");
  EXPECT_EQ(QelTest::stored_int(bloom.get_shader_data(), "size"), 3);
  EXPECT_EQ(QelTest::stored_floats(bloom.get_shader_data(), "strength"), std::vector<float>{1.0f});
}

TEST_F(BloomTest, TheDefaultsAreRadiusTwoAndStrengthAFifth) {
  GL::Bloom bloom(16, 16);
  // Size 6 is what a radius of 2 gives through int(3 r).
  EXPECT_EQ(QelTest::stored_int(bloom.get_shader_data(), "size"), 6);
  EXPECT_EQ(QelTest::stored_floats(bloom.get_shader_data(), "strength"), std::vector<float>{0.2f});
}

// size_divisor 4 on 1280 x 720 makes both pass targets 320 x 180 in RGBA16F. Pass 0 steps one
// texel in x (1 / 320) and pass 1 steps one texel in y (1 / 180). Radius 1 gives size 3.
TEST_F(BloomTest, TheTemplateBlursAtTheSizeDividedByItsDivisor) {
  GL::Bloom::Template tmpl;
  GL::Bloom::Template::Loader loader(tmpl);
  QelTest::load_text(loader, "size_divisor 4;\nradius 1;\nstrength 0.5;\n");
  std::unique_ptr<GL::Bloom> bloom(tmpl.create(1280, 720));
  for (unsigned pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(bloom->get_target(pass).get_width(), 320u) << pass;
    EXPECT_EQ(bloom->get_target(pass).get_height(), 180u) << pass;
    EXPECT_EQ(bloom->get_target(pass).get_target_texture(0).get_format(), GL::RGBA16F) << pass;
  }
  EXPECT_EQ(QelTest::stored_floats(bloom->get_pass_data(0), "delta"), (std::vector<float>{1.0f / 320, 0.0f}));
  EXPECT_EQ(QelTest::stored_floats(bloom->get_pass_data(1), "delta"), (std::vector<float>{0.0f, 1.0f / 180}));
  EXPECT_EQ(QelTest::stored_int(bloom->get_shader_data(), "size"), 3);
  EXPECT_EQ(QelTest::stored_floats(bloom->get_shader_data(), "strength"), std::vector<float>{0.5f});
}

TEST_F(BloomTest, TheTemplateRefusesABadValueThroughTheSetter) {
  // The loader stores the out-of-range value as read. The refusal comes only when create passes it
  // to the setter, so each case expects the throw from create.
  for (const char *text: {"radius 0;\n", "strength 2;\n"}) {
    GL::Bloom::Template tmpl;
    GL::Bloom::Template::Loader loader(tmpl);
    QelTest::load_text(loader, text);
    // delete frees the object only if create returns instead of throwing.
    EXPECT_THROW(delete tmpl.create(64, 64), std::invalid_argument) << text;
  }
}

struct Reference {
  std::vector<Pixel> input;
  std::vector<Pixel> expected;
};

// Reads the script's "blur" output as whitespace-separated integers, eight per pixel: four input
// channels, then four expected channels. The loop ends when the next input value can't be read.
Reference reference_blur(const std::string &radius) {
  std::istringstream lines(QelTest::reference_output("bloom_reference.py", {"blur", radius}));
  Reference ref;
  int value = 0;
  while (lines >> value) {
    Pixel in, out;
    in[0] = static_cast<std::uint8_t>(value);
    for (int c = 1; c < 4; ++c) {
      lines >> value;
      in[c] = static_cast<std::uint8_t>(value);
    }
    for (std::uint8_t &channel: out) {
      lines >> value;
      channel = static_cast<std::uint8_t>(value);
    }
    ref.input.push_back(in);
    ref.expected.push_back(out);
  }
  return ref;
}

// Draws a 64 x 64 byte picture through a fresh Bloom into an RGBA8 target, with a depth picture of
// all 1.0, and returns the pixels that run reads back.
std::vector<Pixel> run_bloom(const std::vector<Pixel> &input, float radius, float strength) {
  const auto color = QelTest::byte_picture(64, 64, input);
  const auto depth = QelTest::depth_picture(64, 64, std::vector<float>(64 * 64, 1.0f));
  const auto target = QelTest::rgba8_target(64, 64);
  GL::Bloom bloom(64, 64);
  bloom.set_radius(radius);
  bloom.set_strength(strength);
  return QelTest::run(bloom, *color, *depth, *target);
}

TEST_F(BloomTest, AtFullStrengthDrawsTheSeparableGaussianBlur) {
  // The radii give sizes 6, 4 (int(4.5)) and 0. The last one is a single weight of 1, so the
  // picture comes out as the input.
  for (const char *radius: {"2", "1.5", "0.3"}) {
    SCOPED_TRACE(radius);
    const Reference ref = reference_blur(radius);
    ASSERT_EQ(ref.input.size(), 64u * 64u);
    // Each channel may differ from the script by at most 2 levels.
    EXPECT_LE(worst_difference(run_bloom(ref.input, std::stof(radius), 1.0f), ref.expected), 2);
  }
}

// Compared exactly, so at strength 0 the combined result must round back to every input byte.
TEST_F(BloomTest, AtStrengthZeroDrawsTheInputUnchanged) {
  const Reference ref = reference_blur("2");
  EXPECT_EQ(run_bloom(ref.input, 2.0f, 0.0f), ref.input);
}

// The passes alone through their programs, with factors no radius gives.
struct PassPicture {
  // A 32 x 4 RGBA float picture, stored row by row, four floats per texel.
  static constexpr unsigned w = 32;
  static constexpr unsigned h = 4;
  std::vector<float> rgba = std::vector<float>(w * h * 4, 0.0f);

  // Points at the four channels of texel (x, y). For example (16, 1) is index (1 * 32 + 16) * 4 =
  // 192.
  float *at(unsigned x, unsigned y) { return &rgba[(y * w + x) * 4]; }
};

// Every member of the blocks, as the passes need them whole.
GL::ProgramData bloom_data(const std::vector<float> &factors, int size, float strength) {
  // factors must hold at least 19 floats, since all 19 are read from its data. delta steps one
  // texel along x of the 32-wide picture, so the blur pass runs horizontally.
  GL::ProgramData data;
  data.uniform1_array("factors", 19, factors.data());
  data.uniform("size", size);
  data.uniform("strength", strength);
  data.uniform("delta", 1.0f / PassPicture::w, 0.0f);
  return data;
}

// Looks up the named program in the global resources and draws one pass into a 32 x 4 picture of 4
// components, returning its floats.
std::vector<float> draw_bloom_pass(const char *program, const GL::ProgramData &data, const QelTest::PassTextures &textures) {
  return QelTest::draw_pass(GL::Resources::get_global().get<GL::Program>(program), data, textures, PassPicture::w,
                            PassPicture::h, 4);
}

// Distinct factors (k + 1) / 32 along x over one lit texel at x 16: the pixel at x takes
// the light through the tap 16 - x + 9 and nothing else, so the row reads the 19 factors
// back in reverse.
TEST_F(BloomTest, TheBlurPassAtSizeNineReadsAllNineteenFactorsInOrder) {
  PassPicture picture;
  std::fill_n(picture.at(16, 1), 4, 1.0f);
  const auto source = QelTest::float_picture(PassPicture::w, PassPicture::h, picture.rgba);
  std::vector<float> factors(19);
  for (unsigned k = 0; k < 19; ++k)
    factors[k] = static_cast<float>(k + 1) / 32.0f;
  const GL::ProgramData data = bloom_data(factors, 9, 1.0f);
  const std::vector<float> out = draw_bloom_pass("_bloom_blur.glsl.shader", data, {{"source", source.get()}});
  for (unsigned x = 0; x < PassPicture::w; ++x) {
    // Only x from 7 to 25 lie within 9 texels of the lit one. For example, x 7 takes factors[18] =
    // 19 / 32, and x 25 takes factors[0] = 1 / 32.
    const float want = x >= 7 && x <= 25 ? factors[25 - x] : 0.0f;
    for (unsigned c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(out[(1 * PassPicture::w + x) * 4 + c], want) << "x " << x << " component " << c;
  }
  // Row 2 stays dark, so with delta along x nothing spreads to the next row.
  for (unsigned x = 0; x < PassPicture::w; ++x)
    EXPECT_EQ(out[(2 * PassPicture::w + x) * 4], 0.0f) << "row 2, x " << x;
}

// At size 0 the single tap is the source itself, scaled by the first factor; the other
// factors, read by nothing, would add the neighbours.
TEST_F(BloomTest, TheBlurPassAtSizeZeroScalesTheSourceByTheFirstFactor) {
  PassPicture picture;
  // i % 29 / 8 gives neighbouring texels and channels different values, so any weight read from a
  // neighbour would show.
  for (std::size_t i = 0; i < picture.rgba.size(); ++i)
    picture.rgba[i] = static_cast<float>(i % 29) / 8.0f;
  const auto source = QelTest::float_picture(PassPicture::w, PassPicture::h, picture.rgba);
  // Every factor but the first is 0.5, so reading any of them at size 0 would change the result.
  std::vector<float> factors(19, 0.5f);
  factors[0] = 0.75f;
  const GL::ProgramData data = bloom_data(factors, 0, 1.0f);
  const std::vector<float> out = draw_bloom_pass("_bloom_blur.glsl.shader", data, {{"source", source.get()}});
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_FLOAT_EQ(out[i], picture.rgba[i] * 0.75f) << i;
}

// A quarter of the way from the source to the blurred picture, alpha included.
TEST_F(BloomTest, TheCombinePassMixesByTheStrength) {
  PassPicture a, b;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    a.rgba[i] = static_cast<float>(i % 13) / 4.0f;
    b.rgba[i] = static_cast<float>(i % 7) / 2.0f;
  }
  const auto source = QelTest::float_picture(PassPicture::w, PassPicture::h, a.rgba);
  const auto blurred = QelTest::float_picture(PassPicture::w, PassPicture::h, b.rgba);
  // The nineteen factors of 1 and size 9 play no part in combining; strength 0.25 alone sets the
  // mix.
  const GL::ProgramData data = bloom_data(std::vector<float>(19, 1.0f), 9, 0.25f);
  const std::vector<float> out =
      draw_bloom_pass("_bloom_combine.glsl.shader", data, {{"source", source.get()}, {"blurred", blurred.get()}});
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], a.rgba[i] * 0.75f + b.rgba[i] * 0.25f, 1e-5f) << i;
}

}  // namespace

}  // namespace bloom_test
}  // namespace
