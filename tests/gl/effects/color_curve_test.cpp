// The colour curve: its tables and uniform values, its template, and the tone mapping it
// draws, against color_curve_reference.py.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/program.h"
#include "gl/core/texture_1d.h"
#include "gl/effects/color_curve.h"
#include "tests/gl/effects/post_processor_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace color_curve_test {

namespace GL = Qel::GL;

namespace {

using QelTest::Pixel;
using QelTest::worst_difference;

class ColorCurveTest: public QelTest::PostProcessorTest { };

// Copies the curve's bytes into ints, so they compare element by element with the integer lines
// read from the script.
std::vector<int> table_bytes(const GL::ColorCurve::Curve &curve) { return {curve.begin(), curve.end()}; }

// Reads the 256 bytes back from the texture, so the tests check what was uploaded rather than only
// what was computed.
std::vector<int> uploaded_curve(const GL::ColorCurve &post) {
  const std::vector<std::uint8_t> bytes = QelTest::read_bytes(post.get_curve(), 256, 1);
  return {bytes.begin(), bytes.end()};
}

// The lines of "tables": linear, gamma 1.0, gamma 2.2, sRGB.
std::vector<std::vector<int>> reference_tables() {
  std::istringstream lines(QelTest::reference_output("color_curve_reference.py", {"tables"}));
  std::vector<std::vector<int>> tables;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    tables.emplace_back();
    for (int v; values >> v;)
      tables.back().push_back(v);
  }
  return tables;
}

TEST(ColorCurveTables, MatchTheReferenceInSinglePrecision) {
  const std::vector<std::vector<int>> tables = reference_tables();
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(table_bytes(GL::ColorCurve::make_gamma_curve(1.0f)), tables[1]);
  EXPECT_EQ(table_bytes(GL::ColorCurve::make_gamma_curve(2.2f)), tables[2]);
  EXPECT_EQ(table_bytes(GL::ColorCurve::make_srgb_curve()), tables[3]);
}

TEST(ColorCurveTables, TheSrgbTableStartsZeroThirteenTwentyTwoAndEndsAtFull) {
  const GL::ColorCurve::Curve srgb = GL::ColorCurve::make_srgb_curve();
  EXPECT_EQ(srgb[0], 0);
  EXPECT_EQ(srgb[1], 13);
  EXPECT_EQ(srgb[2], 22);
  EXPECT_EQ(srgb[255], 255);
}

// Every one of the 256 entries must map to itself exactly.
TEST(ColorCurveTables, GammaOneIsTheIdentity) {
  const GL::ColorCurve::Curve table = GL::ColorCurve::make_gamma_curve(1.0f);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(table[i], i);
}

TEST_F(ColorCurveTest, SettersUploadTheirTables) {
  const std::vector<std::vector<int>> tables = reference_tables();
  ASSERT_EQ(tables.size(), 4u);
  GL::ColorCurve post;
  // A new ColorCurve starts on the linear table. Each setter after it uploads its own table again.
  EXPECT_EQ(uploaded_curve(post), tables[0]);
  post.set_srgb();
  EXPECT_EQ(uploaded_curve(post), tables[3]);
  post.set_gamma(2.2f);
  EXPECT_EQ(uploaded_curve(post), tables[2]);
  post.set_linear();
  EXPECT_EQ(uploaded_curve(post), tables[0]);
}

TEST_F(ColorCurveTest, TheCurveIsOneLevelOfLuminanceBytes) {
  GL::ColorCurve post;
  EXPECT_EQ(post.get_curve().get_width(), 256u);
  EXPECT_EQ(post.get_curve().get_levels(), 1u);
  EXPECT_EQ(post.get_curve().get_format(), GL::LUMINANCE8);
}

struct GammaCase {
  float gamma;
  bool accepted;
};
// The bounds 0.1 and 10 are accepted; 0.09 and 10.5 just past them are refused.
const GammaCase gamma_cases[] = {{0.1f, true}, {10.0f, true}, {1.0f, true}, {0.09f, false}, {10.5f, false}};

TEST_F(ColorCurveTest, GammaFromATenthToTenIsAccepted) {
  for (const GammaCase &c: gamma_cases) {
    SCOPED_TRACE(c.gamma);
    GL::ColorCurve post;
    // Starting from sRGB lets a refused gamma be seen leaving the sRGB table in the texture.
    post.set_srgb();
    if (c.accepted) {
      post.set_gamma(c.gamma);
      EXPECT_EQ(uploaded_curve(post), table_bytes(GL::ColorCurve::make_gamma_curve(c.gamma)));
    } else {
      QelTest::expect_exception<std::invalid_argument>([&] { post.set_gamma(c.gamma); }, "ColorCurve::set_gamma");
      EXPECT_EQ(uploaded_curve(post), table_bytes(GL::ColorCurve::make_srgb_curve()));
    }
  }
}

struct ResponseCase {
  float response;
  std::vector<float> want;  // empty: refused
};
// x = 0.5: base = 0.5^(1 / 0.5) = 0.25, offset = 0.25^0.5 = 0.5.
const ResponseCase response_cases[] = {
  {1.0f, {1.0f, 0.0f, 0.0f}},
  {0.5f, {0.5f, 0.25f, 0.5f}},
  {0.0f, {}},
  {-0.5f, {}},
  {1.5f, {}},
};

TEST_F(ColorCurveTest, TheBrightnessResponseIsTheExponentBaseAndOffset) {
  for (const ResponseCase &c: response_cases) {
    SCOPED_TRACE(c.response);
    GL::ColorCurve post;
    // Starting at 0.5 lets each refusal be seen keeping {0.5, 0.25, 0.5}. Only responses above 0
    // and up to 1 are accepted; 1 stores base and offset 0.
    post.set_brightness_response(0.5f);
    if (c.want.empty()) {
      QelTest::expect_exception<std::invalid_argument>([&] { post.set_brightness_response(c.response); },
                                                       "ColorCurve::set_brightness_response");
      EXPECT_EQ(QelTest::stored_floats(post.get_shader_data(), "brightness_response"),
                (std::vector<float>{0.5f, 0.25f, 0.5f}));
    } else {
      post.set_brightness_response(c.response);
      const std::vector<float> got = QelTest::stored_floats(post.get_shader_data(), "brightness_response");
      ASSERT_EQ(got.size(), 3u);
      for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(got[i], c.want[i]) << i;
    }
  }
}

// Each value is an exact power of two: adjust 0 gives 1, -1 gives 0.5 and 3 gives 8.
TEST_F(ColorCurveTest, TheExposureIsTwoToTheAdjustment) {
  GL::ColorCurve post;
  EXPECT_EQ(QelTest::stored_floats(post.get_shader_data(), "exposure"), std::vector<float>{1.0f});
  post.set_exposure_adjust(-1.0f);
  EXPECT_EQ(QelTest::stored_floats(post.get_shader_data(), "exposure"), std::vector<float>{0.5f});
  post.set_exposure_adjust(3.0f);
  EXPECT_EQ(QelTest::stored_floats(post.get_shader_data(), "exposure"), std::vector<float>{8.0f});
}

struct TemplateCase {
  const char *text;
  float exposure;
  std::vector<float> response;
  GL::ColorCurve::Curve curve;
};

TEST_F(ColorCurveTest, TheTemplateAppliesItsSettingsAndTheLastCurveStatementWins) {
  // 0.4^(1 / 0.6) = 0.21715, and that to the 0.4 = 0.54288, by hand.
  const std::vector<float> default_response = {0.4f, 0.217153f, 0.542884f};
  // The empty text shows the defaults. The two curve orders show that the later statement decides.
  // In the last case exposure_adjust 2 gives 4, response 1 gives {1, 0, 0}, and size_divisor
  // leaves the curve linear.
  const TemplateCase cases[] = {
    {"", 1.0f, default_response, GL::ColorCurve::make_gamma_curve(1.0f)},
    {"srgb;\ngamma 2.2;\n", 1.0f, default_response, GL::ColorCurve::make_gamma_curve(2.2f)},
    {"gamma 2.2;\nsrgb;\n", 1.0f, default_response, GL::ColorCurve::make_srgb_curve()},
    {"exposure_adjust 2;\nbrightness_response 1;\nsize_divisor 4;\n", 4.0f, {1.0f, 0.0f, 0.0f},
     GL::ColorCurve::make_gamma_curve(1.0f)},
  };
  for (const TemplateCase &c: cases) {
    SCOPED_TRACE(c.text);
    GL::ColorCurve::Template tmpl;
    GL::ColorCurve::Template::Loader loader(tmpl);
    QelTest::load_text(loader, c.text);
    std::unique_ptr<GL::ColorCurve> post(tmpl.create(1280, 720));
    EXPECT_EQ(QelTest::stored_floats(post->get_shader_data(), "exposure"), std::vector<float>{c.exposure});
    const std::vector<float> response = QelTest::stored_floats(post->get_shader_data(), "brightness_response");
    ASSERT_EQ(response.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(response[i], c.response[i], 1e-5f) << i;
    EXPECT_EQ(uploaded_curve(*post), table_bytes(c.curve));
  }
}

TEST_F(ColorCurveTest, TheTemplateRefusesABadValueThroughTheSetter) {
  GL::ColorCurve::Template tmpl;
  GL::ColorCurve::Template::Loader loader(tmpl);
  // The loader keeps gamma 20 as read. Only create's call to set_gamma refuses it, and the
  // template's field stays 20 afterwards.
  QelTest::load_text(loader, "gamma 20;\n");
  QelTest::expect_exception<std::invalid_argument>([&] { delete tmpl.create(64, 64); }, "ColorCurve::set_gamma");
  EXPECT_EQ(tmpl.gamma, 20.0f);
}

// The reference's input picture and expected pixels.
struct Reference {
  std::vector<float> input;
  std::vector<Pixel> expected;
};

// The "picture" output holds, per pixel, four input floats and then four expected bytes, until a
// read fails.
Reference reference_picture(const std::string &adjust) {
  std::istringstream lines(QelTest::reference_output("color_curve_reference.py", {"picture", adjust}));
  Reference ref;
  float value = 0;
  int byte = 0;
  while (lines >> value) {
    ref.input.push_back(value);
    for (int i = 0; i < 3; ++i) {
      lines >> value;
      ref.input.push_back(value);
    }
    Pixel pixel;
    for (std::uint8_t &channel: pixel) {
      lines >> byte;
      channel = static_cast<std::uint8_t>(byte);
    }
    ref.expected.push_back(pixel);
  }
  return ref;
}

// Tone maps a 64 x 64 float picture into RGBA8 with the given exposure adjustment and the sRGB
// curve, and returns the pixels read back.
std::vector<Pixel> tone_map(const std::vector<float> &input, float adjust) {
  const auto color = QelTest::float_picture(64, 64, input);
  const auto depth = QelTest::depth_picture(64, 64, std::vector<float>(64 * 64, 1.0f));
  const auto target = QelTest::rgba8_target(64, 64);
  GL::ColorCurve post;
  post.set_exposure_adjust(adjust);
  post.set_srgb();
  return QelTest::run(post, *color, *depth, *target);
}

TEST_F(ColorCurveTest, ToneMapsAFloatPictureAsTheReferenceDoes) {
  for (const char *adjust: {"0", "0.5", "-1"}) {
    SCOPED_TRACE(adjust);
    const Reference ref = reference_picture(adjust);
    ASSERT_EQ(ref.expected.size(), 64u * 64u);
    const std::vector<Pixel> got = tone_map(ref.input, std::stof(adjust));
    // The script and the draw may differ by one level per channel. Pixel 0 is black, and pixels 1,
    // 2 and 4 are the greys checked below.
    EXPECT_LE(worst_difference(got, ref.expected), 1);
    // The black pixel goes through curve[0] and keeps its alpha.
    EXPECT_EQ(got[0][0], 0);
    EXPECT_NEAR(got[0][3], 128, 1);
    // Greys below, at and far above 1 stay grey: nothing to whiten, no 0 / 0.
    for (unsigned grey: {1u, 2u, 4u}) {
      EXPECT_EQ(got[grey][1], got[grey][0]) << grey;
      EXPECT_EQ(got[grey][2], got[grey][0]) << grey;
      EXPECT_GT(got[grey][0], 0) << grey;
    }
  }
}

TEST_F(ColorCurveTest, AnExposureStepDoublesOrHalvesTheInput) {
  // Values run from 0 to 96 / 64 = 1.5, so some of them lie above 1.
  std::vector<float> picture(64 * 64 * 4);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<float>(i % 97) / 64.0f;
  // Only colour is doubled; every fourth value (index % 4 == 3) is alpha and stays as is.
  std::vector<float> doubled = picture;
  for (std::size_t i = 0; i < doubled.size(); ++i)
    if (i % 4 != 3)
      doubled[i] *= 2.0f;
  // Adjust 1 multiplies by exposure 2, and doubling a float is exact. So one step of adjustment on
  // the picture must give the same bytes as the doubled picture at one step less.
  EXPECT_EQ(tone_map(picture, 1.0f), tone_map(doubled, 0.0f));
  EXPECT_EQ(tone_map(doubled, -1.0f), tone_map(picture, 0.0f));
}

// The pass alone into a float target, through an identity curve of 4096 float texels read
// nearest: each channel comes out as the reference's colour before the curve, clamped to
// 0 to 1, within half a texel.
struct CurvePassReference {
  float exposure = 0;
  float response[3] = {};
  std::vector<float> input;
  std::vector<float> before_curve;
};

// The first line holds the exposure and the three response values. After that each pixel has seven
// floats: four input channels, then three colour values before the curve.
CurvePassReference curve_pass_reference(const std::string &adjust) {
  std::istringstream lines(QelTest::reference_output("color_curve_reference.py", {"pass", adjust}));
  CurvePassReference ref;
  lines >> ref.exposure >> ref.response[0] >> ref.response[1] >> ref.response[2];
  float value = 0;
  while (lines >> value) {
    ref.input.push_back(value);
    for (int i = 0; i < 6; ++i) {
      lines >> value;
      (i < 3 ? ref.input : ref.before_curve).push_back(value);
    }
  }
  return ref;
}

TEST_F(ColorCurveTest, ThePassPushesLightAboveOneTowardsWhiteAndKeepsBlackGreyAndAlpha) {
  constexpr unsigned texels = 4096;
  std::vector<float> identity(texels);
  // Texel i holds its own centre (i + 0.5) / 4096, so a nearest lookup of any v from 0 to 1
  // returns v within half a texel, 0.5 / 4096.
  for (unsigned i = 0; i < texels; ++i)
    identity[i] = (static_cast<float>(i) + 0.5f) / texels;
  GL::Texture1D curve;
  // R32F keeps the identity values unrounded, where bytes would round them to 1 / 255 steps.
  curve.storage(GL::R32F, texels, 1);
  curve.image(0, identity.data());
  const GL::Program &program = GL::Resources::get_global().get<GL::Program>("_colorcurve.glsl.shader");
  for (const char *adjust: {"0", "0.5", "-1"}) {
    SCOPED_TRACE(adjust);
    const CurvePassReference ref = curve_pass_reference(adjust);
    ASSERT_EQ(ref.input.size(), 64u * 64u * 4u);
    const auto source = QelTest::float_picture(64, 64, ref.input);
    GL::ProgramData data;
    data.uniform("exposure", ref.exposure);
    data.uniform3("brightness_response", ref.response);
    const std::vector<float> out =
        QelTest::draw_pass(program, data, {{"source", source.get()}, {"curve", &curve}}, 64, 64, 4);
    for (unsigned i = 0; i < 64 * 64; ++i) {
      const float *got = &out[i * 4];
      for (unsigned c = 0; c < 3; ++c) {
        // A NaN here would come from a division by zero on black or grey pixels.
        ASSERT_FALSE(std::isnan(got[c])) << "pixel " << i;
        ASSERT_NEAR(got[c], ref.before_curve[i * 3 + c], 0.5f / texels + 1e-5f) << "pixel " << i << " channel " << c;
      }
      // Alpha must pass through exactly as the input's.
      ASSERT_EQ(got[3], ref.input[i * 4 + 3]) << "alpha of pixel " << i;
    }
    // Black goes through the curve's first texel as it came; greys below, at and above 1
    // come out grey.
    EXPECT_EQ(out[0], identity[0]);
    for (unsigned grey: {1u, 2u, 4u}) {
      EXPECT_EQ(out[grey * 4 + 1], out[grey * 4]) << grey;
      EXPECT_EQ(out[grey * 4 + 2], out[grey * 4]) << grey;
    }
  }
}

}  // namespace

}  // namespace color_curve_test
}  // namespace
