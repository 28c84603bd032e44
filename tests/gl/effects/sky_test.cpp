#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl/core/program.h"
#include "gl/effects/sky.h"
#include "tests/gl/effects/post_processor_helpers.h"

namespace {
namespace sky_test {

namespace GL = Qel::GL;

namespace {

using Vector3 = GL::Sky::Vector3;

struct TransmittanceCase {
  float view_height;
  Vector3 direction;
  float r, g, b;
};

// From tests/gl/effects/sky_reference.py: the overhead sun given at length 1 and 3, a
// sun over the horizon, a low and a horizontal sun, one behind the ground and a viewer
// above the atmosphere.
const TransmittanceCase transmittance_cases[] = {
    {5.0f, {0.0f, 0.0f, 1.0f}, 0.9205825f, 0.8426408f, 0.7254431f},
    {5.0f, {0.0f, 0.0f, 3.0f}, 0.9205825f, 0.8426408f, 0.7254431f},
    {5.0f, {0.6f, 0.0f, 0.8f}, 0.9018813f, 0.8075761f, 0.6698389f},
    {5.0f, {0.0f, 1.0f, 0.1f}, 0.4966872f, 0.2330925f, 0.0603755f},
    {2000.0f, {0.0f, -3.0f, 0.4f}, 0.6902003f, 0.4198429f, 0.1920491f},
    {5.0f, {1.0f, 0.0f, 0.0f}, 0.0590579f, 0.0048729f, 0.0000213f},
    {5.0f, {0.3f, 0.4f, -0.2f}, 0.0000000f, 0.0000000f, 0.0000000f},
    {200000.0f, {0.0f, 0.0f, 1.0f}, 1.0000000f, 1.0000000f, 1.0000000f},
};

TEST(SkyTransmittance, MatchesThePathIntegrationOfTheEarthLikeAtmosphere) {
  const GL::Sky::Parameters earth = GL::Sky::Parameters::earth_like();
  for (const TransmittanceCase &c : transmittance_cases) {
    const GL::Color t = GL::Sky::sun_transmittance(earth, c.view_height, c.direction);
    const std::string where = testing::PrintToString(c.direction) + " at " + std::to_string(c.view_height);
    EXPECT_NEAR(t.r, c.r, 1e-4) << where;
    EXPECT_NEAR(t.g, c.g, 1e-4) << where;
    EXPECT_NEAR(t.b, c.b, 1e-4) << where;
    EXPECT_EQ(t.a, 1.0f) << where;
  }
}

TEST(SkyTransmittance, AnOverheadSunLosesMostBlueAndLeastRed) {
  const GL::Color t = GL::Sky::sun_transmittance(GL::Sky::Parameters::earth_like(), 5, Vector3(0, 0, 1));
  EXPECT_LT(0.0f, t.b);
  EXPECT_LT(t.b, t.g);
  EXPECT_LT(t.g, t.r);
  EXPECT_LT(t.r, 1.0f);
}

TEST(SkyTransmittance, ASunBelowTheHorizonIsBlack) {
  const GL::Color t = GL::Sky::sun_transmittance(GL::Sky::Parameters::earth_like(), 5, Vector3(0, 0.1f, -1));
  EXPECT_EQ(t, GL::Color(0, 0, 0, 1));
}

TEST(SkyTransmittance, NeedsAPlanetAndAnAtmosphereOfPositiveRadius) {
  struct Case { float planet_radius, atmosphere_thickness; };
  for (const Case c : {Case{0, 100000}, Case{-5, 100000}, Case{1000, -1000}, Case{1000, -2000}}) {
    GL::Sky::Parameters p = GL::Sky::Parameters::earth_like();
    p.planet_radius = c.planet_radius;
    p.atmosphere_thickness = c.atmosphere_thickness;
    EXPECT_THROW(GL::Sky::sun_transmittance(p, 5, Vector3(0, 0, 1)), std::invalid_argument)
        << c.planet_radius << " " << c.atmosphere_thickness;
  }
}

// The lookup and panorama passes alone, through their programs, on a small planet whose
// heights single precision keeps, with a transmittance lookup of one texel.
class SkyPassTest: public QelTest::PostProcessorTest { };

struct SkyPassReference {
  GL::ProgramData data;
  std::vector<float> lookup;
  std::vector<float> texels;
};

// The light's colour, which only the backdrop reads: the passes' blocks are set whole.
void set_light_color(GL::ProgramData &data) { data.uniform("light_color", 1.0f, 1.0f, 1.0f, 1.0f); }

// sky_reference.py's uniforms and texels for a pass of w x h.
void read_sky_pass(const char *pass, unsigned w, unsigned h, SkyPassReference &ref) {
  set_light_color(ref.data);
  std::istringstream lines(
      QelTest::reference_output("sky_reference.py", {pass, std::to_string(w), std::to_string(h)}));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind;
    if (kind != "texel")
      words >> name;
    std::vector<float> values;
    for (float value; words >> value;)
      values.push_back(value);
    if (kind == "texel")
      ref.texels.insert(ref.texels.end(), values.begin(), values.end());
    else if (name == "lookup")
      ref.lookup = {values[0], values[1], values[2], 1.0f};
    else if (kind == "int")
      ref.data.uniform(name, static_cast<int>(values.at(0)));
    else if (values.size() == 3)
      ref.data.uniform3(name, values.data());
    else
      ref.data.uniform(name, values.at(0));
  }
}

std::vector<float> draw_sky_pass(const char *program, const GL::ProgramData &data, const std::vector<float> &lookup,
                                 unsigned w, unsigned h) {
  const auto texture = QelTest::float_picture(1, 1, lookup);
  return QelTest::draw_pass(GL::Resources::get_global().get<GL::Program>(program), data,
                            {{"transmittance_lookup", texture.get()}}, w, h, 4);
}

void expect_sky_texels(const std::vector<float> &out, const std::vector<float> &want, unsigned w) {
  ASSERT_EQ(out.size() / 4, want.size() / 3);
  for (std::size_t i = 0; i < want.size() / 3; ++i)
    for (unsigned c = 0; c < 3; ++c)
      EXPECT_NEAR(out[i * 4 + c], want[i * 3 + c], std::abs(want[i * 3 + c]) * 1e-3f)
          << "x " << i % w << ", y " << i / w << ", channel " << c;
}

TEST_F(SkyPassTest, TheLookupPassMatchesThePathIntegrationInSinglePrecision) {
  SkyPassReference ref;
  read_sky_pass("transmittance", 8, 8, ref);
  ASSERT_EQ(ref.texels.size(), 8u * 8u * 3u);
  expect_sky_texels(draw_sky_pass("_sky_transmittance.glsl.shader", ref.data, ref.lookup, 8, 8), ref.texels, 8);
}

// Directions from straight down to straight up: the ground in the lower half, lit from
// above by the sun.
TEST_F(SkyPassTest, ThePanoramaPassMatchesThePathIntegrationInSinglePrecision) {
  SkyPassReference ref;
  read_sky_pass("distant", 16, 8, ref);
  ASSERT_EQ(ref.texels.size(), 16u * 8u * 3u);
  expect_sky_texels(draw_sky_pass("_sky_distant.glsl.shader", ref.data, ref.lookup, 16, 8), ref.texels, 16);
}

// With an empty atmosphere only the ground gives light: a ray that meets it ends there and
// adds the lookup's light times the albedo times the cosine of the sun at that point, over
// PI, once; where the sun stands below the ground's horizon, and along rays into the sky,
// nothing. The sun lies along +x, so the ground lit is the half towards it.
TEST_F(SkyPassTest, ARayMeetingTheGroundAddsItsLitAlbedoOnce) {
  constexpr double radius = 100, height = 0.5, pi = 3.14159265358979;
  constexpr unsigned w = 16, h = 8;
  const float albedo[3] = {0.3f, 0.2f, 0.1f};
  const std::vector<float> lookup = {0.75f, 0.5f, 0.25f, 1.0f};
  GL::ProgramData data;
  for (const char *name: {"events.rayleigh_scatter", "events.mie_scatter", "events.mie_absorb", "events.ozone_absorb"})
    data.uniform(name, 0.0f, 0.0f, 0.0f);
  data.uniform("rayleigh_density_decay", -2.0f);
  data.uniform("mie_density_decay", -0.75f);
  data.uniform("ozone_band_center", 5.0f);
  data.uniform("ozone_band_extent", 2.5f);
  data.uniform("planet_radius", static_cast<float>(radius));
  data.uniform("atmosphere_thickness", 10.0f);
  data.uniform3("ground_albedo", albedo);
  data.uniform("n_steps", 20);
  data.uniform("view_height", static_cast<float>(height));
  data.uniform("light_dir", 1.0f, 0.0f, 0.0f);
  set_light_color(data);
  const std::vector<float> out = draw_sky_pass("_sky_distant.glsl.shader", data, lookup, w, h);
  unsigned lit = 0;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const double azimuth = (x + 0.5) / w * 2 * pi;
      const double z = (y + 0.5) / h * 2 - 1;
      const double r = std::sqrt(1 - z * z);
      // From the planet's centre the eye is at (0, 0, radius + height); the ground is
      // met where |eye + t dir| = radius.
      const double b = (radius + height) * z;
      const double q = b * b - (radius + height) * (radius + height) + radius * radius;
      double cosine = 0;
      if (z < 0 && q >= 0) {
        const double t = -b - std::sqrt(q);
        cosine = std::max(std::cos(azimuth) * r * t / radius, 0.0);
      }
      lit += cosine > 0;
      for (unsigned c = 0; c < 3; ++c) {
        const double want = lookup[c] * albedo[c] * cosine / pi;
        EXPECT_NEAR(out[(y * w + x) * 4 + c], want, want * 1e-3 + 1e-7)
            << "x " << x << ", y " << y << ", channel " << c;
      }
    }
  EXPECT_GT(lit, 0u);
}

}  // namespace

}  // namespace sky_test
}  // namespace
