/*
 * Tests the 4x4 transform matrix type in two ways: element by element against precomputed tables,
 * and by pushing points through it and checking where they land after division by w. A table of
 * builder lambdas (translation, scaling, rotation, the ortho variants, frustum, perspective and a
 * chain of modifiers) is compared with a relative tolerance. Other tests fix column-major storage
 * and bounds-checked indexing, and check that modifiers post-multiply. Projections map eye depth
 * near to 0 and far to 1. Degenerate axes and projections must throw with an exact what() string.
 */
#include "gl/core/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {
namespace matrix_test {

using Qel::GL::Matrix;

namespace {

using V = Qel::LinAl::Vector<float, 3>;
using V4 = Qel::LinAl::Vector<float, 4>;

// Shortens the angle factory so the case tables stay on one line per case.
Matrix::Angle degrees(float d) { return Matrix::Angle::of_degrees(d); }

// The tolerance is absolute 1e-6 for elements of magnitude up to 1, and relative above that. For
// example, a wanted 1.41421356 allows about 1.4e-6 while a wanted 0 allows 1e-6.
void expect_elements(const Matrix &m, const float (&want)[16], const char *name) {
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(m[i], want[i], 1e-6f * std::max(1.0f, std::fabs(want[i]))) << name << ", element " << i;
}

// Expected elements from numpy, by tests/gl/core/matrix_reference.py.
struct MatrixCase {
  // The name is streamed into every failure message, so one failing element names its case and
  // index.
  const char *name;
  // A captureless lambda converts to this function pointer, which lets the table be a constant
  // array of aggregates.
  Matrix (*build)();
  // Stored in element order, which the next test fixes as column-major. The last four entries are
  // column 3, so the translation case ends in 1, -2, 3.5, 1. The tables use depth 0..1: ortho's
  // -0.105263158 is -1/(10 - 0.5), and perspective's 1.15470054 is cot(30 deg) / 1.5.
  float want[16];
};

// Each builder runs only when the test iterates, so a builder that throws fails that test rather
// than static initialisation.
const MatrixCase matrix_cases[] = {
    {"translation (1, -2, 3.5)",
     [] { return Matrix::translation(V(1, -2, 3.5f)); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3.5, 1}},
    {"scaling (2, 3, -4)",
     [] { return Matrix::scaling(V(2, 3, -4)); },
     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1}},
    {"rotation 30 deg about (1, 2, 3)",
     [] { return Matrix::rotation(degrees(30), V(1, 2, 3)); },
     {0.875595018, 0.420031091, -0.2385524, 0, -0.381752635, 0.90430386, 0.191048305, 0, 0.295970084, -0.0762129369, 0.95215193, 0, 0, 0, 0, 1}},
    {"rotation -120 deg about (0, -5, 0)",
     [] { return Matrix::rotation(degrees(-120), V(0, -5, 0)); },
     {-0.5, -0, -0.866025404, 0, 0, 1, -0, 0, 0.866025404, 0, -0.5, 0, 0, 0, 0, 1}},
    {"ortho (-1, 3, -2, 2, 0.5, 10)",
     [] { return Matrix::ortho(-1, 3, -2, 2, 0.5f, 10); },
     {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.105263158, 0, -0.5, 0, -0.0526315789, 1}},
    {"ortho_centered (800, 600)",
     [] { return Matrix::ortho_centered(800, 600); },
     {0.0025, 0, 0, 0, 0, 0.00333333333, 0, 0, 0, 0, -0.5, 0, 0, 0, 0.5, 1}},
    {"ortho_topleft (640, 480)",
     [] { return Matrix::ortho_topleft(640, 480); },
     {0.003125, 0, 0, 0, 0, -0.00416666667, 0, 0, 0, 0, -0.5, 0, -1, 1, 0.5, 1}},
    {"frustum (-1, 2, -0.75, 0.5, 1, 100)",
     [] { return Matrix::frustum(-1, 2, -0.75f, 0.5f, 1, 100); },
     {0.666666667, 0, 0, 0, 0, 1.6, 0, 0, 0.333333333, -0.2, -1.01010101, -1, 0, 0, -1.01010101, 0}},
    {"perspective (60 deg, 1.5, 0.1, 50)",
     [] { return Matrix::perspective(degrees(60), 1.5f, 0.1f, 50); },
     {1.15470054, 0, 0, 0, 0, 1.73205081, 0, 0, 0, 0, -1.00200401, -1, 0, 0, -0.100200401, 0}},
    {"translate (1, 2, 3), rotate 45 deg about (0, 1, 0), scale (2, 2, 2)",
     [] { return Matrix().translate(V(1, 2, 3)).rotate(degrees(45), V(0, 1, 0)).scale(V(2, 2, 2)); },
     {1.41421356, 0, -1.41421356, 0, 0, 2, 0, 0, 1.41421356, 0, 1.41421356, 0, 1, 2, 3, 1}},
};

TEST(Matrix, BuildersMatchTheTextbookForms) {
  for (const MatrixCase &c : matrix_cases)
    expect_elements(c.build(), c.want, c.name);
}

// Constructing from a raw array and reading through (row, column) pins down which layout the
// arrays in the case table use.
TEST(Matrix, DefaultIsIdentityAndElementsAreColumnMajor) {
  const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Matrix m(values);
  // Element 1 is row 1 of column 0, so consecutive elements walk down a column.
  EXPECT_EQ(m(1, 0), 2);  // row 1 of column 0
  // Row 0 of column 3 is element 3 * 4 + 0 = 12, which holds 13.
  EXPECT_EQ(m(0, 3), 13);
  EXPECT_EQ(m[15], 16);
  const Matrix identity;
  // The diagonal sits at elements 0, 5, 10 and 15, the only indices below 16 divisible by 5.
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(identity[i], i % 5 == 0 ? 1 : 0) << i;
  // The linear-algebra matrix built from the same array must convert to an equal Matrix, so both
  // types share the element order.
  EXPECT_EQ(Matrix(Qel::LinAl::Matrix<float, 4, 4>(values)), m);
}

TEST(Matrix, IndexAbove15Throws) {
  Matrix m;
  const Matrix &constant = m;
  // The const overload returns element 15 normally; index 16 is the first out of range.
  EXPECT_EQ(constant[15], 1);
  try {
    // ADD_FAILURE is reached only if the non-const operator[] returns instead of throwing.
    m[16] = 0;
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "Matrix::operator[]");
  }
  // The cast to void discards the result, so the const overload is called only for its bounds
  // check.
  EXPECT_THROW((void)constant[16], std::out_of_range);
}

TEST(Matrix, PerspectiveOfAQuarterTurnHasUnitScales) {
  // tan(45 deg) = 1, so 2n / (r - l) = n / (n tan 45) = 1.
  const Matrix m = Matrix::perspective(degrees(90), 1, 1, 10);
  EXPECT_FLOAT_EQ(m[0], 1);
  EXPECT_FLOAT_EQ(m[5], 1);
}

// Dividing the whole vector by w leaves w at 1 and x, y, z in normalised device coordinates.
V4 project(const Matrix &m, float x, float y, float z) {
  V4 clip = m * V4(x, y, z, 1);
  return clip / clip.w;
}

void expect_near(const V4 &got, const V4 &want, const char *name) {
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << name << ", component " << i;
}

TEST(Matrix, OrthoTopLeftPutsTheOriginAtTheTopLeftCorner) {
  // Eye depth 0 lies halfway between near -1 and far 1.
  expect_near(project(Matrix::ortho_topleft(640, 480), 0, 0, 0), V4(-1, 1, 0.5f, 1), "top-left origin");
  // The far corner of a 640 by 480 view lands at y = -1, so y grows downward in the top-left form.
  expect_near(project(Matrix::ortho_topleft(640, 480), 640, 480, 0), V4(1, -1, 0.5f, 1), "top-left far corner");
  expect_near(project(Matrix::ortho_bottomleft(640, 480), 0, 0, 0), V4(-1, -1, 0.5f, 1), "bottom-left origin");
  // The centred form puts the origin mid-screen, so half the width and height, 320 and 240, reach
  // the (1, 1) corner.
  expect_near(project(Matrix::ortho_centered(640, 480), 320, 240, 0), V4(1, 1, 0.5f, 1), "centred corner");
}

TEST(Matrix, NearMapsToDepth0AndFarTo1) {
  struct DepthCase {
    const char *name;
    Matrix m;
    float near, far;
  };
  // Ortho accepts a near plane behind the eye (-4), unlike frustum, which refuses near <= 0 below.
  const DepthCase cases[] = {
      {"ortho", Matrix::ortho(-1, 1, -1, 1, 0.5f, 20), 0.5f, 20},
      {"ortho behind the eye", Matrix::ortho(-1, 1, -1, 1, -4, 4), -4, 4},
      {"frustum", Matrix::frustum(-1, 1, -1, 1, 0.5f, 20), 0.5f, 20},
      {"frustum_centered", Matrix::frustum_centered(2, 1, 2, 1000), 2, 1000},
      {"perspective", Matrix::perspective(degrees(70), 1.6f, 0.1f, 300), 0.1f, 300},
  };
  // Traced for the ortho case: its z row gives z' = -z / (f - n) - n / (f - n). Then z = -n yields
  // n/(f-n) - n/(f-n) = 0, and z = -f yields 1.
  for (const DepthCase &c : cases) {
    // The eye looks down -z.
    EXPECT_NEAR(project(c.m, 0.1f, 0.1f, -c.near).z, 0, 1e-5) << c.name;
    EXPECT_NEAR(project(c.m, 0.1f, 0.1f, -c.far).z, 1, 1e-5) << c.name;
  }
}

TEST(Matrix, RotationIgnoresTheAxisLength) {
  const Matrix unit = Matrix::rotation(degrees(90), V(0, 0, 1));
  const Matrix longer = Matrix::rotation(degrees(90), V(0, 0, 2));
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_FLOAT_EQ(longer[i], unit[i]) << i;
  // A quarter turn about z takes x to y.
  const V4 turned = unit * V4(1, 0, 0, 1);
  EXPECT_NEAR(turned.x, 0, 1e-7);
  EXPECT_NEAR(turned.y, 1, 1e-7);
}

TEST(Matrix, RotationRefusesAnAxisWithoutDirection) {
  // Zero, negative zero, NaN and infinite components all give an axis with no usable direction,
  // and each must raise invalid_argument.
  const V axes[] = {V(0, 0, 0), V(-0.0f, 0, 0), V(NAN, 0, 1), V(INFINITY, 0, 0)};
  for (const V &axis : axes) {
    try {
      Matrix::rotation(degrees(30), axis);
      ADD_FAILURE() << axis.x << " " << axis.y << " " << axis.z;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Matrix::rotation");
    }
  }
  Matrix m = Matrix::translation(V(1, 2, 3));
  const Matrix before = m;
  // The modifier throws before changing m, so the matrix afterwards still equals its copy.
  EXPECT_THROW(m.rotate(degrees(30), V(0, 0, 0)), std::invalid_argument);
  EXPECT_EQ(m, before);
  // Tiny and huge axes still have a direction.
  const Matrix tiny = Matrix::rotation(degrees(90), V(0, 0, 1e-30f));
  const Matrix huge = Matrix::rotation(degrees(90), V(0, 0, 3e38f));
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(tiny[i], Matrix::rotation(degrees(90), V(0, 0, 1))[i]) << i;
    EXPECT_FLOAT_EQ(huge[i], Matrix::rotation(degrees(90), V(0, 0, 1))[i]) << i;
  }
}

TEST(Matrix, ModifiersPostMultiply) {
  // Rotation times a non-uniform scale makes a base whose product order matters, so pre- and
  // post-multiplication would give different matrices.
  const Matrix base = Matrix::rotation(degrees(20), V(1, 1, 0)) * Matrix::scaling(V(1, 2, 3));
  Matrix translated = base;
  translated.translate(V(4, 5, 6));
  // X.translate(v) equals X * translation(v), so the new transform applies to points before the
  // existing one.
  EXPECT_EQ(translated, Matrix(base * Matrix::translation(V(4, 5, 6))));
  Matrix rotated = base;
  rotated.rotate(degrees(-35), V(0, 2, 1));
  EXPECT_EQ(rotated, Matrix(base * Matrix::rotation(degrees(-35), V(0, 2, 1))));
  Matrix scaled = base;
  scaled.scale(V(0.5f, 2, 1));
  EXPECT_EQ(scaled, Matrix(base * Matrix::scaling(V(0.5f, 2, 1))));
}

struct BadProjection {
  const char *name;
  Matrix (*build)();
  const char *message;
};

// Each message names the function that detects the fault. Perspective and ortho_centered therefore
// report frustum and ortho.
const BadProjection bad_projections[] = {
    {"frustum near 0", [] { return Matrix::frustum(-1, 1, -1, 1, 0, 10); }, "Matrix::frustum"},
    {"frustum near < 0", [] { return Matrix::frustum(-1, 1, -1, 1, -1, 10); }, "Matrix::frustum"},
    {"frustum near = far", [] { return Matrix::frustum(-1, 1, -1, 1, 5, 5); }, "Matrix::frustum"},
    {"frustum near > far", [] { return Matrix::frustum(-1, 1, -1, 1, 6, 5); }, "Matrix::frustum"},
    {"frustum left = right", [] { return Matrix::frustum(1, 1, -1, 1, 1, 5); }, "Matrix::frustum"},
    {"frustum bottom = top", [] { return Matrix::frustum(-1, 1, 2, 2, 1, 5); }, "Matrix::frustum"},
    {"perspective near 0", [] { return Matrix::perspective(degrees(60), 1, 0, 5); }, "Matrix::frustum"},
    {"ortho left = right", [] { return Matrix::ortho(3, 3, -1, 1, -1, 1); }, "Matrix::ortho"},
    {"ortho bottom = top", [] { return Matrix::ortho(-1, 1, 0, 0, -1, 1); }, "Matrix::ortho"},
    {"ortho near = far", [] { return Matrix::ortho(-1, 1, -1, 1, 2, 2); }, "Matrix::ortho"},
    {"ortho_centered of width 0", [] { return Matrix::ortho_centered(0, 10); }, "Matrix::ortho"},
};

TEST(Matrix, DegenerateProjectionsThrow) {
  for (const BadProjection &c : bad_projections) {
    try {
      // Any exception type other than invalid_argument escapes the loop and fails the test
      // outright.
      c.build();
      ADD_FAILURE() << c.name;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace

}  // namespace matrix_test
}  // namespace
