/*
 * Tests the float Angle, plus one double case, for conversion from radians, degrees and turns, for
 * arithmetic on the radian value, and for sin, cos and tan giving the same results as std.
 * wrap_full_turn is checked against exact float results in a table, including inputs so large that
 * subtracting a turn no longer changes the float. Infinite and NaN inputs must return NaN.
 */
#include "math/angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
namespace angle_test {

namespace {

using Angle = Qel::Geometry::Angle<float>;

TEST(Angle, ConversionsRoundToTheNearestFloat) {
  EXPECT_EQ(Angle().radians(), 0.0f);
  EXPECT_EQ(Angle::of_radians(1.25f).radians(), 1.25f);
  EXPECT_EQ(Angle::of_degrees(180).radians(), std::numbers::pi_v<float>);
  EXPECT_EQ(Angle::of_degrees(90).radians(), static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(Angle::of_turns(0.25f).radians(), static_cast<float>(std::numbers::pi / 2));
  // 6.2831855f is 2π rounded to float, the value one turn gives.
  EXPECT_EQ(Angle::of_turns(1).radians(), 6.2831855f);
  EXPECT_EQ(Qel::Geometry::Angle<double>::of_degrees(180).radians(), std::numbers::pi);
}

TEST(Angle, ArithmeticActsOnRadians) {
  const Angle a = Angle::of_radians(0), b = Angle::of_radians(1);
  const float f = 0.25f;
  // 0 × 0.75 + 1 × 0.25 gives exactly 0.25 radians.
  EXPECT_EQ((a * (1 - f) + b * f).radians(), 0.25f);
  EXPECT_EQ((b - Angle::of_radians(0.5f)).radians(), 0.5f);
  EXPECT_EQ((-b).radians(), -1.0f);
  EXPECT_EQ((2.0f * b).radians(), 2.0f);
  EXPECT_EQ(Qel::Geometry::sin(Angle::of_radians(0.5f)), std::sin(0.5f));
  EXPECT_EQ(Qel::Geometry::cos(Angle::of_radians(0.5f)), std::cos(0.5f));
  EXPECT_EQ(Qel::Geometry::tan(Angle::of_radians(0.5f)), std::tan(0.5f));
}

// Holds an input in radians, the exact wrapped float expected, and a label printed on failure.
struct WrapCase {
  float radians;
  float want;
  const char *how;
};

// The large cases were computed with Python:
//   f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
//   r = math.fmod(f(v), f(2 * math.pi)); f(r + f(2 * math.pi)) if r < 0 else f(r)
const WrapCase wrap_cases[] = {
    {-0.5f, 6.2831855f - 0.5f, "one turn added"},
    {7.0f, 7.0f - 6.2831855f, "one turn taken away"},
    {6.2831855f, 0.0f, "exactly a full turn"},
    {0.0f, 0.0f, "zero"},
    {3.0f, 3.0f, "already in range"},
    {-6.2831855f, 0.0f, "minus a full turn"},
    {1000.0f, 0.973508358001709f, "beyond the loop bound"},
    {-1000.0f, 5.3096771240234375f, "beyond the loop bound, negative"},
    {1e9f, 4.165787696838379f, "where subtracting a turn no longer changes a float"},
    {-1e9f, 2.1173977851867676f, "the same, negative"},
    {3.4e38f, 3.1217684745788574f, "near the largest float"},
};

TEST(Angle, WrapBringsTheAngleIntoOneTurn) {
  for (const auto &c : wrap_cases) {
    Angle a = Angle::of_radians(c.radians);
    // The second check shows that wrap_full_turn changes a itself as well as returning the wrapped
    // value.
    EXPECT_EQ(a.wrap_full_turn().radians(), c.want) << c.how;
    EXPECT_EQ(a.radians(), c.want) << c.how;
  }
}

TEST(Angle, WrapOfNonNumbersEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  // These calls must return NaN rather than hang on a value that never comes into range.
  EXPECT_TRUE(std::isnan(Angle::of_radians(inf).wrap_full_turn().radians()));
  EXPECT_TRUE(std::isnan(Angle::of_radians(-inf).wrap_full_turn().radians()));
  EXPECT_TRUE(std::isnan(Angle::of_radians(std::nanf("")).wrap_full_turn().radians()));
}

}  // namespace

}  // namespace angle_test
}  // namespace
