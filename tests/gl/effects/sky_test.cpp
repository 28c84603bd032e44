#include <gtest/gtest.h>

#include <stdexcept>

#include "gl/effects/sky.h"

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

}  // namespace
