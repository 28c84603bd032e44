// Texts of the literals that passes make: each reads back as the value it was made from.
// The float texts are the shortest that round-trip, found with Python's struct module
// ('%.*g' with growing precision until float32(text) is the value again); the point or
// exponent form follows printf's %g range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gl/glsl/literal_text.h"

namespace {
namespace literal_text_test {

namespace {

using namespace Qel::GL::SL;

struct FloatTextCase {
  float value;
  const char *want;
};

const FloatTextCase float_text_cases[] = {
    // 10 + 2^-16.5 rounds to 10.00001049...; eight digits (10.00001) read as another float.
    {10.0f + 0.00001049041748046875f, "10.0000105"},
    {0.1f, "0.1"},
    {0.3f, "0.3"},
    {1.0f / 3.0f, "0.33333334"},
    {2.5f, "2.5"},
    {1.0f, "1.0"},
    {100000.0f, "100000.0"},
    {16777216.0f, "16777216.0"},
    {0.0001f, "0.0001"},
    {1e-5f, "1e-05"},
    {1e8f, "1e+08"},
    {123456789.0f, "1.2345679e+08"},
    {3e38f, "3e+38"},
    {-1.5f, "-1.5"},
    // The sign of zero matters to a later division.
    {-0.0f, "-0.0"},
    {0.0f, "0.0"},
};

TEST(LiteralText, WritesTheShortestFloatTextThatReadsBack) {
  for (const FloatTextCase &c : float_text_cases) {
    std::string text;
    ASSERT_TRUE(float_literal_text(c.value, text)) << c.want;
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(std::stof(text), c.value) << text;
  }
}

TEST(LiteralText, HasNoTextForInfinityOrNaN) {
  std::string text;
  EXPECT_FALSE(float_literal_text(std::numeric_limits<float>::infinity(), text));
  EXPECT_FALSE(float_literal_text(-std::numeric_limits<float>::infinity(), text));
  EXPECT_FALSE(float_literal_text(std::numeric_limits<float>::quiet_NaN(), text));
}

TEST(LiteralText, WritesTheLowestIntAsAnExpressionThatReadsBack) {
  // 2147483648 does not fit an int, so "-2147483648" is the negation of a literal out of range.
  EXPECT_EQ(int_literal_text(std::numeric_limits<std::int32_t>::min()), "(-2147483647-1)");
  EXPECT_EQ(int_literal_text(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(int_literal_text(-5), "-5");
  EXPECT_EQ(int_literal_text(0), "0");
  EXPECT_EQ(uint_literal_text(4294967295u), "4294967295u");
}

}  // namespace

}  // namespace literal_text_test
}  // namespace
