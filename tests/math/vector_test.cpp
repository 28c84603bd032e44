/*
 * Tests Vector: that it holds only its components, in the order of their names; component-wise
 * arithmetic and compound assignment; exact equality, including NaN; and the helpers dot, cross,
 * length and normalize. It also checks that a Vector stored in Qel::Variant compares element by
 * element and by its size.
 */
#include "math/vector.h"

#include "core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {
namespace vector_test {

namespace {

using Qel::LinAl::Vector;
using Vec2 = Vector<float, 2>;
using Vec3 = Vector<float, 3>;

TEST(Vector, HoldsItsComponentsAndNothingElse) {
  // Each size is the component count times the element size, so there is no padding and no other
  // member.
  static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vector<float, 4>) == 16);
  static_assert(sizeof(Vector<double, 1>) == 8 && sizeof(Vector<double, 4>) == 32);
  // Standard layout and trivial copying are what make the raw float read further down valid.
  static_assert(std::is_standard_layout_v<Vec3> && std::is_trivially_copyable_v<Vec3>);
  Vector<float, 4> v(1, 2, 3, 4);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.w, 4.0f);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(v[i], float(i + 1));
  v[2] = 9;
  EXPECT_EQ(v.z, 9.0f);
  // Storage order is the order of the names.
  EXPECT_EQ(reinterpret_cast<const float *>(&v)[2], 9.0f);
  EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
  Vector<double, 1> one(2.5);
  EXPECT_EQ(one[0], 2.5);
  // The one-argument constructor is explicit, so a scalar never turns into a vector without being
  // asked to.
  static_assert(!std::is_convertible_v<double, Vector<double, 1>>);
}

TEST(Vector, ArithmeticIsComponentWise) {
  const Vector<double, 3> a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, (Vector<double, 3>(5, 7, 9)));
  EXPECT_EQ(b - a, (Vector<double, 3>(3, 3, 3)));
  EXPECT_EQ(a * 2.0, (Vector<double, 3>(2, 4, 6)));
  EXPECT_EQ(0.5 * b, (Vector<double, 3>(2, 2.5, 3)));
  EXPECT_EQ(b / 2.0, (Vector<double, 3>(2, 2.5, 3)));
  EXPECT_EQ(-a, (Vector<double, 3>(-1, -2, -3)));
  Vector<double, 2> c(1, 1);
  c += Vector<double, 2>(2, 3);
  c -= Vector<double, 2>(1, 1);
  // c is (2, 3) after the sums; × 3 gives (6, 9), and ÷ 2 gives (3, 4.5).
  c *= 3.0;
  c /= 2.0;
  EXPECT_EQ(c, (Vector<double, 2>(3, 4.5)));
  // The converting constructor widens float to double; 0.5 and 0.25 are exact in both, so equality
  // holds.
  EXPECT_EQ((Vector<double, 2>(Vec2(0.5f, 0.25f))), (Vector<double, 2>(0.5, 0.25)));
}

TEST(Vector, InterpolationOfTwoVectors) {
  // a (1 - f) + b f with f = 0.25: (0, 0) and (4, 8) give (1, 2).
  const Vec2 a(0, 0), b(4, 8);
  const float f = 0.25f;
  EXPECT_EQ(a * (1 - f) + b * f, Vec2(1, 2));
}

TEST(Vector, EqualityIsExactAndNaNIsNeverEqual) {
  EXPECT_EQ(Vec3(1, 2, 3), Vec3(1, 2, 3));
  // Equality has no tolerance: a difference of 0.0001 in one component is enough.
  EXPECT_NE(Vec3(1, 2, 3), Vec3(1, 2, 3.0001f));
  const Vec3 with_nan(1, std::nanf(""), 3);
  // NaN never equals itself, so a vector holding one is unequal to itself, and != reports true.
  EXPECT_FALSE(with_nan == with_nan);
  EXPECT_TRUE(with_nan != with_nan);
}

TEST(Vector, DotCrossLengthNormalize) {
  // 1*4 + 2*5 + 3*6 = 32
  EXPECT_EQ(Qel::LinAl::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
  EXPECT_EQ(Qel::LinAl::cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
  EXPECT_EQ(Qel::LinAl::cross(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(-3, 6, -3));
  EXPECT_EQ(Qel::LinAl::length(Vec2(3, 4)), 5.0f);
  // √(1 + 1 + 1 + 1) = 2, exactly.
  EXPECT_EQ(Qel::LinAl::length(Vector<double, 4>(1, 1, 1, 1)), 2.0);
  // (0, 3, 4) has length 5, giving 3/5 and 4/5.
  const Vec3 n = Qel::LinAl::normalize(Vec3(0, 3, 4));
  EXPECT_FLOAT_EQ(n.y, 0.6f);
  EXPECT_FLOAT_EQ(n.z, 0.8f);
  // A zero vector has length 0, so normalizing divides 0 by 0 and yields NaN.
  EXPECT_TRUE(std::isnan(Qel::LinAl::normalize(Vec2(0, 0)).x));
}

TEST(Vector, SmallVectorsSitInAVariantAndCompareElementWise) {
  const Qel::Variant a(Vec3(1, 2, 3)), b(Vec3(1, 2, 3)), c(Vec3(1, 2, 4));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  // Equal first three components are not enough: a 4-component vector is unequal to the
  // 3-component one.
  EXPECT_FALSE(a == Qel::Variant(Vector<float, 4>(1, 2, 3, 0)));
  EXPECT_EQ(a.value<Vec3>().z, 3.0f);
}

}  // namespace

}  // namespace vector_test
}  // namespace
