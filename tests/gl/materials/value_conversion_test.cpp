// Stored values converted to the types of the block members they feed.
#include "gl/materials/value_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
namespace value_conversion_test {

using namespace Qel::GL;

namespace {

// Values and want are raw 32-bit words: the input holds count elements in the layout of from, and
// want the expected output in the layout of to.
struct ConversionCase {
  const char *name;
  DataType from;
  std::vector<std::uint32_t> values;
  DataType to;
  unsigned count;
  std::vector<std::uint32_t> want;  // IEEE words of floats written by hand
};

// Components convert by value: -2.75 goes to int as -2 (0xfffffffe) and to unsigned as 0, 1e10
// clamps to the largest int, missing components become zero and extra ones are dropped, so two
// vec2 give six words.
const ConversionCase conversion_cases[] = {
  {"ivec4 of ones to vec4", INT_VEC4, {1, 1, 1, 1}, FLOAT_VEC4, 1, {0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000}},
  {"ivec3 to bvec3, 4 bytes a component", INT_VEC3, {0, 5, 0xffffffff}, BOOL_VEC3, 1, {0, 1, 1}},
  {"float 1.5 to vec4, the rest zero", FLOAT, {0x3fc00000}, FLOAT_VEC4, 1, {0x3fc00000, 0, 0, 0}},
  {"float -2.75 to int", FLOAT, {0xc0300000}, INT, 1, {0xfffffffe}},
  {"float -2.75 to unsigned saturates", FLOAT, {0xc0300000}, UNSIGNED_INT, 1, {0}},
  {"float 1e10 to int saturates", FLOAT, {0x501502f9}, INT, 1, {0x7fffffff}},
  {"unsigned 3 to float", UNSIGNED_INT, {3}, FLOAT, 1, {0x40400000}},
  {"int -1 to unsigned keeps the bits", INT, {0xffffffff}, UNSIGNED_INT, 1, {0xffffffff}},
  {"vec4 to vec2 drops the rest", FLOAT_VEC4, {1, 2, 3, 4}, FLOAT_VEC2, 1, {1, 2}},
  {"two vec2 to two vec3", FLOAT_VEC2, {0x3f800000, 0x40000000, 0x40400000, 0x40800000}, FLOAT_VEC3, 2,
   {0x3f800000, 0x40000000, 0, 0x40400000, 0x40800000, 0}},
  {"float 0.5 to bool", FLOAT, {0x3f000000}, BOOL, 1, {1}},
};

TEST(ValueConversion, ConvertsByValueAndFillsMissingComponentsWithZero) {
  for (const ConversionCase &c : conversion_cases) {
    std::vector<unsigned char> out;
    convert_elements(c.from, c.values.data(), c.to, c.count, out);
    // Reads the output back as 4-byte words, since every case expects 4 bytes a component, bools
    // included.
    std::vector<std::uint32_t> words(out.size() / 4);
    std::memcpy(words.data(), out.data(), words.size() * 4);
    EXPECT_EQ(words, c.want) << c.name;
  }
}

}  // namespace

}  // namespace value_conversion_test
}  // namespace
