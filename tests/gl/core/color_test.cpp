/*
 * Checks that Color::to_linear maps each sRGB channel through the sRGB transfer curve to within
 * 1e-5 of the expected linear value, and leaves alpha as it was.
 */
#include "gl/core/color.h"

#include <gtest/gtest.h>

namespace {
namespace color_test {

using Qel::GL::Color;

namespace {

// Expected values by hand: c / 12.92 up to 0.04045, ((c + 0.055) / 1.055)^2.4 above.
struct LinearCase {
  float srgb;
  float linear;
};

const LinearCase linear_cases[] = {
    {0.0f, 0.0f},
    {1.0f, 1.0f},
    {0.5f, 0.2140411f},    // (0.555 / 1.055)^2.4
    {0.04f, 0.00309598f},  // 0.04 / 12.92
    {0.2f, 0.0331048f},    // (0.255 / 1.055)^2.4
};

TEST(Color, ToLinearConvertsRgbAndKeepsAlpha) {
  for (const LinearCase &c : linear_cases) {
    const Color linear = Color(c.srgb, c.srgb, c.srgb, 0.5f).to_linear();
    EXPECT_NEAR(linear.r, c.linear, 1e-5) << c.srgb;
    EXPECT_NEAR(linear.g, c.linear, 1e-5) << c.srgb;
    EXPECT_NEAR(linear.b, c.linear, 1e-5) << c.srgb;
    EXPECT_EQ(linear.a, 0.5f);
  }
  // The endpoints 0 and 1 map to themselves exactly, so a colour built only from them compares
  // equal with no tolerance.
  EXPECT_EQ(Color(0, 1, 0, 1).to_linear(), Color(0, 1, 0, 1));
}

}  // namespace

}  // namespace color_test
}  // namespace
