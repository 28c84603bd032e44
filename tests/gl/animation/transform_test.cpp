// Transforms: their matrices, decomposition and "transform" blocks.
#include "datafile/parser.h"
#include "gl/animation/transform.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
namespace transform_test {

using namespace Qel::GL;
using Vector3 = Transform::Vector3;
using Angle = Transform::Angle;

namespace {

// Parses the text from memory with "place.txt" as the source name and drives the Transform's
// loader directly.
Transform load(const std::string &text) {
  Transform t;
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "place.txt");
  Transform::Loader loader(t);
  loader.load(parser);
  return t;
}

// Sets all three groups, so every mask bit of the result is set.
Transform make(const Vector3 &position, const Vector3 &euler, const Vector3 &scale) {
  Transform t;
  t.set_position(position);
  t.set_euler(Angle::of_radians(euler.x), Angle::of_radians(euler.y), Angle::of_radians(euler.z));
  t.set_scale(scale);
  return t;
}

Vector3 euler_of(const Transform &t) {
  const Transform::EulerAngles &e = t.get_euler();
  return Vector3(e.x.radians(), e.y.radians(), e.z.radians());
}

void expect_near(const Vector3 &got, const Vector3 &want, float tolerance, const std::string &what) {
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << what << ", component " << i;
}

// Expected matrices from numpy, by tests/gl/animation/transform_reference.py.
struct MatrixCase {
  // One reference case: the components given to make, and the 16 column-major elements the matrix
  // must have, with the translation in elements 12 to 14.
  Vector3 position, euler, scale;
  float elements[16];
};

// The fourth case has y at exactly a quarter turn, where the Euler decomposition is ambiguous. The
// fifth has a negative y scale, a mirror.
const MatrixCase matrix_cases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 2, 3}, {0.100000001, 0.200000003, 0.300000012}, {2, 3, 4},
     {1.87258672, 0.579258977, -0.397338667, 0, -0.825287574, 2.86927525, 0.293530189, 0, 0.873402667, -0.147828046, 3.90068131, 0, 1, 2, 3, 1}},
    {{-4, 0.5, 7}, {1.20000005, -0.699999988, 2.5}, {0.5, 1, 1.5},
     {-0.306374221, 0.228868374, 0.322108839, 0, 0.264174526, -0.649644826, 0.712862834, 0, 1.1172243, 0.910487235, 0.415719699, 0, -4, 0.5, 7, 1}},
    {{0, 0, 0}, {0, 1.57079637, 0}, {1, 1, 1},
     {-4.371139e-08, 0, -1, 0, 0, 1, 0, 0, 1, 0, -4.371139e-08, 0, 0, 0, 0, 1}},
    {{3, -2, 1}, {-2, 1.10000002, -0.400000006}, {1, -1, 2},
     {0.417789674, -0.176638644, -0.891207371, 0, 0.908457776, 0.067722671, 0.412453767, 0, 0.0250006609, 1.96388638, -0.377525164, 0, 3, -2, 1, 1}},
};

}  // namespace

// A default transform has scale 1 1 1, so its matrix is the identity even though no mask bit is
// set.
TEST(Transform, DefaultIsTheIdentityWithNothingSet) {
  const Transform t;
  EXPECT_EQ(t.to_matrix(), Matrix());
  EXPECT_EQ(t.get_mask(), 0u);
  EXPECT_EQ(t.get_scale(), Vector3(1.0f, 1.0f, 1.0f));
}

// Builds each case through the setters and compares every element with the reference within 1e-5.
TEST(Transform, ToMatrixIsTranslateRotateZYXScale) {
  for (const MatrixCase &c : matrix_cases) {
    const Matrix m = make(c.position, c.euler, c.scale).to_matrix();
    for (unsigned i = 0; i < 16; ++i)
      EXPECT_NEAR(m[i], c.elements[i], 1e-5) << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z
                                             << ", element " << i;
  }
}

// from_matrix sets all nine mask bits (0x1FF). Each case is rebuilt from its own matrix, and the
// tolerances grow from position to euler to scale as more arithmetic feeds each part.
TEST(Transform, FromMatrixInvertsToMatrix) {
  // Positive scales and y inside (-90, 90) degrees come back.
  for (const MatrixCase &c : matrix_cases) {
    if (c.scale.y < 0 || std::fabs(c.euler.y) >= 1.5f)
      continue;
    const Transform t = Transform::from_matrix(make(c.position, c.euler, c.scale).to_matrix());
    EXPECT_EQ(t.get_mask(), 0x1FFu);
    expect_near(t.get_position(), c.position, 1e-6f, "position");
    expect_near(euler_of(t), c.euler, 2e-6f, "euler");
    expect_near(t.get_scale(), c.scale, 4e-6f, "scale");
  }
  // A mirror comes back as a rotation with a negative scale that builds the same matrix.
  const MatrixCase &mirror = matrix_cases[4];
  // For the mirror, the decomposed parts may differ from the inputs, so only the rebuilt matrix is
  // compared.
  const Matrix m = make(mirror.position, mirror.euler, mirror.scale).to_matrix();
  const Matrix again = Transform::from_matrix(m).to_matrix();
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(again[i], m[i], 1e-5) << i;
}

// The axis (0, 2, 0) is normalised, so 0.5 radians about it become euler (0, 0.5, 0). Only the
// euler bits are added to position's, and the position is left unchanged.
TEST(Transform, RotationStoresEulerAngles) {
  Transform t;
  t.set_position(Vector3(1.0f, 2.0f, 3.0f));
  t.set_rotation(Angle::of_radians(0.5f), Vector3(0.0f, 2.0f, 0.0f));
  expect_near(euler_of(t), Vector3(0.0f, 0.5f, 0.0f), 1e-6f, "about y");
  EXPECT_EQ(t.get_position(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(t.get_mask(), unsigned(Transform::POSITION | Transform::EULER));
}

// One statement text with the components and mask that loading it must produce.
struct LoaderCase {
  const char *text;
  Vector3 position, euler, scale;
  unsigned mask;
};

// A quarter turn in radians, rounded to float, which is what 90 degrees must convert to.
const float quarter = 1.5707963267948966f;

// Angles are in degrees. Single-axis statements set one bit each: position_x and position_z give
// 0x001 | 0x004 = 0x005. In the last case, rotation overwrites all three euler angles from the
// earlier euler, and position_y adds 0x002, giving 0x03A.
const LoaderCase loader_cases[] = {
    {"", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0},
    {"euler 0 90 0;", {0, 0, 0}, {0, quarter, 0}, {1, 1, 1}, 0x038},
    {"euler_y 90;", {0, 0, 0}, {0, quarter, 0}, {1, 1, 1}, 0x010},
    {"rotation 90 0 0 1;", {0, 0, 0}, {0, 0, quarter}, {1, 1, 1}, 0x038},
    {"scale 2;", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, 0x1C0},
    {"scale 2 2 2;", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, 0x1C0},
    {"scale_x 2;", {0, 0, 0}, {0, 0, 0}, {2, 1, 1}, 0x040},
    {"scale_z 3; scale_y 0.5;", {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 3}, 0x180},
    {"position 1 2 3;", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, 0x007},
    {"position_x 4; position_z -1.5;", {4, 0, -1.5f}, {0, 0, 0}, {1, 1, 1}, 0x005},
    {"euler_x 45; euler_z -30;", {0, 0, 0}, {0.785398163f, 0, -0.523598776f}, {1, 1, 1}, 0x028},
    {"euler 10 20 30; rotation 90 0 0 1; position_y 2;", {0, 2, 0}, {0, 0, quarter}, {1, 1, 1}, 0x03A},
};

TEST(TransformLoader, StatementsSetComponentsAndMaskBits) {
  for (const LoaderCase &c : loader_cases) {
    const Transform t = load(c.text);
    EXPECT_EQ(t.get_position(), c.position) << c.text;
    expect_near(euler_of(t), c.euler, 1e-6f, c.text);
    EXPECT_EQ(t.get_scale(), c.scale) << c.text;
    EXPECT_EQ(t.get_mask(), c.mask) << c.text;
  }
}

// The degrees are divided by degrees-per-radian in double and rounded to float once. Exact
// equality fails if the division is done in float.
TEST(TransformLoader, DegreesConvertInDoublePrecision) {
  const Transform t = load("euler_y 90; euler_x 33;");
  EXPECT_EQ(t.get_euler().y.radians(), static_cast<float>(90 / 57.29577951308232));
  EXPECT_EQ(t.get_euler().x.radians(), static_cast<float>(33 / 57.29577951308232));
}

}  // namespace transform_test
}  // namespace
