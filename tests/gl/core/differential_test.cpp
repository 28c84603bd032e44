// Generated programs drawn from their own text, from the compiler's GLSL 4.50 and, where
// the driver takes GL_ARB_gl_spirv, from its SPIR-V: the pixels must agree. The seeds are
// fixed, so a failure names a program that can be generated again (generate_program(seed)).
// The seeds come in ranges, each a test of its own, so that the test program's shards
// draw them side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "tests/gl/core/differential_helpers.h"
#include "tests/gl/core/program_generator_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace differential_test {

namespace {

constexpr std::uint32_t programs_per_range = 30;
constexpr std::uint32_t range_count = 10;
// Every third program is drawn from the compiler's SPIR-V as well: all of them take about
// a third longer than the two GLSL drawings, more than the suite's time allows.
constexpr std::uint32_t spirv_stride = 3;

class DifferentialRendering : public QelTest::GLTest, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(DifferentialRendering, CompiledProgramsDrawWhatTheirSourceDraws) {
  const std::uint32_t first = 1 + GetParam() * programs_per_range;
  unsigned failures = 0;
  for (std::uint32_t seed = first; seed < first + programs_per_range && failures < 5; ++seed) {
    std::string module = QelTest::generate_program(seed);
    QelTest::DifferentialDrawing drawing;
    try {
      drawing = QelTest::draw_both_ways(module, QelTest::generated_uniform_values());
    } catch (const std::exception &error) {
      // A refusal of the source or a fault of the compiler itself (internal_error).
      ADD_FAILURE() << "seed " << seed << ": " << error.what() << "\n" << module;
      ++failures;
      continue;
    }
    std::string difference = QelTest::pixel_difference(drawing.source, drawing.compiled);
    if (drawing.source.empty() || !difference.empty()) {
      ADD_FAILURE() << "seed " << seed << ": " << (difference.empty() ? "not drawn (see above)" : difference) << "\n"
                    << module << "\ncompiled:\n"
                    << drawing.compiled_fragment;
      ++failures;
      continue;
    }
    if ((seed - first) % spirv_stride || !QelTest::spirv_drawable())
      continue;
    std::vector<float> spirv;
    try {
      spirv = QelTest::draw_spirv(module, QelTest::generated_uniform_values());
    } catch (const std::exception &error) {
      ADD_FAILURE() << "seed " << seed << " in SPIR-V: " << error.what() << "\n" << module;
      ++failures;
      continue;
    }
    difference = QelTest::pixel_difference(drawing.source, spirv);
    if (!difference.empty()) {
      ADD_FAILURE() << "seed " << seed << " in SPIR-V: " << difference << "\n" << module;
      ++failures;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialRendering, testing::Range<std::uint32_t>(0, range_count));

TEST(ProgramGenerator, GivesTheSameProgramForTheSameSeed) {
  EXPECT_EQ(QelTest::generate_program(7), QelTest::generate_program(7));
  EXPECT_NE(QelTest::generate_program(7), QelTest::generate_program(8));
}

// The fuzz target's form: the bytes make the first choices, seed 0 the rest.
TEST(ProgramGenerator, TakesItsFirstChoicesFromTheBytesGiven) {
  const std::uint8_t bytes[] = {1, 200, 37, 0, 255, 90, 14, 3};
  const std::uint8_t changed[] = {1, 200, 37, 0, 254, 90, 14, 3};
  EXPECT_EQ(QelTest::generate_program(nullptr, 0), QelTest::generate_program(0));
  EXPECT_EQ(QelTest::generate_program(bytes, sizeof(bytes)), QelTest::generate_program(bytes, sizeof(bytes)));
  EXPECT_NE(QelTest::generate_program(bytes, sizeof(bytes)), QelTest::generate_program(0));
  EXPECT_NE(QelTest::generate_program(bytes, sizeof(bytes)), QelTest::generate_program(changed, sizeof(changed)));
}

// The first byte's remainder by 9 below 3 keeps the programs made before globals took the
// compiler's names; from 3 on, the next byte picks their shapes: 1 a block between the
// stages, 2 a uniform block on the drawn buffer.
TEST(ProgramGenerator, NamesGlobalsLikeTheCompilersVariablesFromAFirstChoiceOf3) {
  for (std::uint8_t first : {0, 1, 2, 9, 10, 11}) {
    const std::uint8_t bytes[] = {first, 1, 0};
    std::string program = QelTest::generate_program(bytes, sizeof(bytes));
    EXPECT_EQ(program.find("Varyings"), std::string::npos) << int(first);
    EXPECT_EQ(program.find("uniform Constants"), std::string::npos) << int(first);
  }
  const std::uint8_t passed[] = {3, 0};
  const std::uint8_t uniform[] = {12, 1};
  EXPECT_NE(QelTest::generate_program(passed, sizeof(passed)).find("\nout Varyings {"), std::string::npos);
  EXPECT_NE(QelTest::generate_program(uniform, sizeof(uniform)).find("\nlayout(std140, binding=3) uniform Constants {"),
            std::string::npos);
}

}  // namespace

}  // namespace differential_test
}  // namespace
