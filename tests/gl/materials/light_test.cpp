// Lights: their matrices, change counters and shader data.
#include "gl/core/data_type.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/point_light.h"
#include "gl/materials/program_data.h"
#include "tests/gl/materials/light_helpers.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace light_test {

using namespace Qel::GL;
using QelTest::expect_exception;
using QelTest::stored;
using Vector3 = DirectionalLight::Vector3;

namespace {

// One expected result of fill_shader_data: the light's type number and its three float uniforms in
// order.
struct ShaderDataCase {
  const char *what;
  std::function<void(ProgramData &)> fill;
  int type;
  std::vector<float> position, color, attenuation;
};

// The length is checked first, and ASSERT_EQ leaves only this helper, so the loop never reads past
// a shorter vector. The 1e-6 tolerance lets computed products such as 0.6 * 0.25 match.
void expect_near(const std::vector<float> &got, const std::vector<float> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << what << " [" << i << "]";
}

// Elements are compared in storage order 0 to 15, with the translation at 12 to 14.
void expect_matrix(const Matrix &got, const float (&want)[16], const std::string &what) {
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << what << " element " << i;
}

}  // namespace

TEST(Light, WritesItsFourUniformsUnderTheBaseName) {
  // Type is 1 for directional and 2 for point. The fourth position component is 0 for a direction
  // and 1 for a place. A directional light always writes attenuation (1, 0, 0), and a new
  // directional light along (0, 0, -1) writes position (0, 0, 1, 0), its direction negated.
  const ShaderDataCase cases[] = {
      {"new directional", [](ProgramData &d) { DirectionalLight().fill_shader_data(d, "sun"); }, 1,
       {0, 0, 1, 0}, {1, 1, 1}, {1, 0, 0}},
      {"new point", [](ProgramData &d) { PointLight().fill_shader_data(d, "sun"); }, 2,
       {0, 0, 0, 1}, {1, 1, 1}, {1, 0, 1}},
      {"tinted directional",
       [](ProgramData &d) {
         DirectionalLight l;
         l.set_transmittance(Color(0.5f, 1, 1, 1));
         // Transmittance set before the colour still multiplies it: (1, 1, 1) times (0.5, 1, 1)
         // gives (0.5, 1, 1).
         l.set_color(Color(1, 1, 1, 1));
         l.fill_shader_data(d, "sun");
       },
       1, {0, 0, 1, 0}, {0.5f, 1, 1}, {1, 0, 0}},
      // Colour times transmittance component by component: 0.8 * 0.5, 0.6 * 0.25, 0.4 * 2.
      {"tinted and turned directional",
       [](ProgramData &d) {
         DirectionalLight l;
         l.set_color(Color(0.8f, 0.6f, 0.4f, 0.3f));
         l.set_transmittance(Color(0.5f, 0.25f, 2, 1));
         // (0, -3, 4) has length 5, so it normalises to (0, -0.6, 0.8), and the position uniform
         // holds its negation (0, 0.6, -0.8, 0). The colour is a FLOAT_VEC3, so the alpha of 0.3
         // is dropped.
         l.set_direction(Vector3(0.0f, -3.0f, 4.0f));
         l.fill_shader_data(d, "sun");
       },
       1, {0, 0.6f, -0.8f, 0}, {0.4f, 0.15f, 0.8f}, {1, 0, 0}},
      {"configured point",
       [](ProgramData &d) {
         PointLight l;
         l.set_position(Vector3(1.0f, -2.0f, 3.5f));
         l.set_attenuation(0.5f, 0.25f, 0.125f);
         // An alpha of 0 does not stop the colour being written: only r, g and b reach the
         // uniform.
         l.set_color(Color(0.2f, 0.4f, 0.6f, 0));
         l.fill_shader_data(d, "sun");
       },
       2, {1, -2, 3.5f, 1}, {0.2f, 0.4f, 0.6f}, {0.5f, 0.25f, 0.125f}},
  };
  for (const ShaderDataCase &c : cases) {
    ProgramData data;
    c.fill(data);
    // Exactly four uniforms are written per light, each named base + "." + member.
    EXPECT_EQ(data.get_uniform_tags().size(), 4u) << c.what;
    EXPECT_EQ(stored(data, "sun.type").type, unsigned(INT)) << c.what;
    EXPECT_EQ(stored(data, "sun.type").ints, std::vector<int>{c.type}) << c.what;
    EXPECT_EQ(stored(data, "sun.position").type, unsigned(FLOAT_VEC4)) << c.what;
    expect_near(stored(data, "sun.position").floats, c.position, c.what);
    EXPECT_EQ(stored(data, "sun.color").type, unsigned(FLOAT_VEC3)) << c.what;
    expect_near(stored(data, "sun.color").floats, c.color, c.what);
    EXPECT_EQ(stored(data, "sun.attenuation").type, unsigned(FLOAT_VEC3)) << c.what;
    expect_near(stored(data, "sun.attenuation").floats, c.attenuation, c.what);
  }
}

TEST(Light, UpdateWritesUnderItsIndexInTheLightSources) {
  ProgramData data;
  PointLight light;
  light.set_position(Vector3(1.0f, 2.0f, 3.0f));
  // Index 3 picks the name light_sources[3], and only this light's four uniforms are added, none
  // for slots 0 to 2.
  light.update_shader_data(data, 3);
  EXPECT_EQ(stored(data, "light_sources[3].type").ints, std::vector<int>{2});
  EXPECT_EQ(stored(data, "light_sources[3].position").floats, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(data.get_uniform_tags().size(), 4u);
}

TEST(DirectionalLight, AMatrixGivesOnlyItsDirection) {
  // tests/gl/materials/light_reference.py: translation (1, 2, 3), 40 degrees about (1, 2, 2),
  // scaling (2, 3, 0.5).
  const float given[16] = {1.58407901f,  0.961030394f,   -0.753069899f, 0, -1.12960485f, 2.61007407f,
                           0.954728352f, 0,              0.240257598f,  -0.0551411445f, 0.435012345f, 0,
                           1,            2,              3,             1};
  // Only the direction survives and the rest is rebuilt from it. The given third column (0.2403,
  // -0.0551, 0.4350) has length 0.5 from the scaling and divides to want's third column. The first
  // column is (-d.z, 0, d.x) normalised: (0.8700, 0, -0.4805) / 0.9939 = (0.8754, 0, -0.4835), not
  // the given first column.
  const float want[16] = {0.875364145f, 0, -0.483464181f, 0, 0.0533175365f, 0.993900305f, 0.0965371616f, 0,
                          0.480515197f, -0.110282289f, 0.870024691f, 0, 0, 0, 0, 1};
  DirectionalLight light;
  light.set_matrix(Matrix(given));
  const Matrix &m = light.get_matrix();
  expect_matrix(m, want, "light matrix");
  EXPECT_EQ(m[12], 0.0f);
  EXPECT_EQ(m[13], 0.0f);
  EXPECT_EQ(m[14], 0.0f);
  const Vector3 d = light.get_direction();
  EXPECT_NEAR(d.x, -0.480515197f, 1e-6);
  EXPECT_NEAR(d.y, 0.110282289f, 1e-6);
  EXPECT_NEAR(d.z, -0.870024691f, 1e-6);
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ(m[8 + i], -d[i]) << "third column is the negated direction";
  // Orthonormal: the columns' products are the identity.
  for (unsigned a = 0; a < 3; ++a)
    for (unsigned b = 0; b < 3; ++b)
      EXPECT_NEAR(m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2], a == b ? 1 : 0,
                  1e-6);
}

TEST(DirectionalLight, TheReferenceAxisDependsOnHowMuchTheLightRunsAlongZ) {
  // For a unit d, crossing with Y gives the side axis (-d.z, 0, d.x) / length, crossing
  // with Z gives (d.y, -d.x, 0) / length.
  const struct {
    Vector3 direction;
    float side[3];
  } cases[] = {
      // 0.01 * 20 is not above 1: Z.
      {Vector3(1.0f, 0.0f, 0.01f), {0, -1, 0}},
      // 1 * 20 is above 0.1: Y.
      {Vector3(0.0f, 0.1f, 1.0f), {-1, 0, 0}},
      {Vector3(0.0f, 0.0f, -1.0f), {1, 0, 0}},
      {Vector3(0.0f, -1.0f, 0.0f), {-1, 0, 0}},
  };
  for (const auto &c : cases) {
    DirectionalLight light;
    // set_direction normalises first, and the matrix's first column is the side axis. For (0, -1,
    // 0), d.z is 0, so Z is used: (d.y, -d.x, 0) = (-1, 0, 0). For (0, 0, -1), Y is used: (-d.z,
    // 0, d.x) = (1, 0, 0).
    light.set_direction(c.direction);
    const Matrix &m = light.get_matrix();
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_NEAR(m[i], c.side[i], 1e-6) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
  }
}

TEST(DirectionalLight, TheDefaultIsTheIdentityAndAlongMinusZ) {
  DirectionalLight light;
  EXPECT_EQ(light.get_direction(), Vector3(0.0f, 0.0f, -1.0f));
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  expect_matrix(light.get_matrix(), identity, "default");
  // A longer vector along -z normalises to (0, 0, -1), which gives the identity matrix again.
  light.set_direction(Vector3(0.0f, 0.0f, -5.0f));
  expect_matrix(light.get_matrix(), identity, "set along -z");
}

TEST(DirectionalLight, AZeroDirectionIsRefused) {
  DirectionalLight light;
  light.set_direction(Vector3(0.0f, 2.0f, 0.0f));
  const std::uint32_t generation = light.get_generation();
  expect_exception<std::invalid_argument>([&] { light.set_direction(Vector3()); },
                                          "DirectionalLight::set_direction");
  // A refused direction changes nothing: the earlier (0, 2, 0) stays as its normalised (0, 1, 0),
  // and the counter does not move.
  EXPECT_EQ(light.get_direction(), Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(light.get_generation(), generation);
}

TEST(DirectionalLight, AMatrixWithoutZAxisKeepsTheDirection) {
  DirectionalLight light;
  light.set_direction(Vector3(1.0f, 0.0f, 0.0f));
  const Matrix before = light.get_matrix();
  // A zero scaling has a zero third column, which gives no direction, so the light keeps its
  // direction and matrix. The call still counts: generation 2 is set_direction plus set_matrix.
  light.set_matrix(Matrix::scaling(Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(light.get_direction(), Vector3(1.0f, 0.0f, 0.0f));
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(light.get_matrix()[i], before[i]) << i;
  EXPECT_EQ(light.get_generation(), 2u);
}

TEST(PointLight, AMatrixGivesOnlyItsTranslation) {
  PointLight light;
  Matrix m = Matrix::translation(Vector3(4.0f, 5.0f, 6.0f));
  m.rotate(Matrix::Angle::of_degrees(30), Vector3(1.0f, 1.0f, 0.0f));
  m.scale(Vector3(2.0f, 3.0f, 4.0f));
  // Rotation and scaling are dropped, leaving an identity matrix with only the translation 4, 5, 6
  // in elements 12 to 14.
  light.set_matrix(m);
  EXPECT_EQ(light.get_position(), Vector3(4.0f, 5.0f, 6.0f));
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(light.get_matrix()[i], want[i]) << i;
}

TEST(Light, EverySetterCountsOnceEvenWithAnUnchangedValue) {
  const struct {
    const char *what;
    std::function<void(DirectionalLight &)> change;
  } directional[] = {
      {"set_color", [](DirectionalLight &l) { l.set_color(Color(1, 1, 1, 1)); }},
      {"set_matrix", [](DirectionalLight &l) { l.set_matrix(Matrix()); }},
      {"set_direction", [](DirectionalLight &l) { l.set_direction(Vector3(0.0f, 0.0f, -1.0f)); }},
      {"set_transmittance", [](DirectionalLight &l) { l.set_transmittance(Color(1, 1, 1, 1)); }},
  };
  // Setters do not compare with the old value. Setting a default again raises the counter from 0
  // to 1, and repeating it raises it to 2, so a lighting that watches the counter rewrites the
  // light even though nothing differs.
  for (const auto &c : directional) {
    DirectionalLight light;
    c.change(light);
    EXPECT_EQ(light.get_generation(), 1u) << c.what;
    c.change(light);
    EXPECT_EQ(light.get_generation(), 2u) << c.what;
  }
  const struct {
    const char *what;
    std::function<void(PointLight &)> change;
  } point[] = {
      {"set_color", [](PointLight &l) { l.set_color(Color(1, 1, 1, 1)); }},
      {"set_matrix", [](PointLight &l) { l.set_matrix(Matrix()); }},
      {"set_position", [](PointLight &l) { l.set_position(Vector3()); }},
      {"set_attenuation", [](PointLight &l) { l.set_attenuation(1, 0, 1); }},
  };
  for (const auto &c : point) {
    PointLight light;
    c.change(light);
    EXPECT_EQ(light.get_generation(), 1u) << c.what;
    c.change(light);
    EXPECT_EQ(light.get_generation(), 2u) << c.what;
  }
}

}  // namespace light_test
}  // namespace
