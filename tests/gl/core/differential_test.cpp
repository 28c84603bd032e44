// Generated programs drawn from their own text and from the compiler's GLSL 4.50: the
// pixels must agree. The seeds are fixed, so a failure names a program that can be
// generated again (generate_program(seed)).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gl/glsl/except.h"
#include "tests/gl/core/differential_helpers.h"
#include "tests/gl/core/program_generator_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {

constexpr std::uint32_t program_count = 75;

class DifferentialRendering : public QelTest::GLTest {};

TEST_F(DifferentialRendering, CompiledProgramsDrawWhatTheirSourceDraws) {
  unsigned failures = 0;
  for (std::uint32_t seed = 1; seed <= program_count && failures < 5; ++seed) {
    std::string module = QelTest::generate_program(seed);
    QelTest::DifferentialDrawing drawing;
    try {
      drawing = QelTest::draw_both_ways(module, QelTest::generated_uniform_values());
    } catch (const Qel::GL::SL::invalid_shader_source &error) {
      ADD_FAILURE() << "seed " << seed << ": " << error.what() << "\n" << module;
      ++failures;
      continue;
    }
    std::string difference = QelTest::pixel_difference(drawing.source, drawing.compiled);
    if (drawing.source.empty() || !difference.empty()) {
      ADD_FAILURE() << "seed " << seed << ": " << difference << "\n" << module << "\ncompiled:\n"
                    << drawing.compiled_fragment;
      ++failures;
    }
  }
}

TEST(ProgramGenerator, GivesTheSameProgramForTheSameSeed) {
  EXPECT_EQ(QelTest::generate_program(7), QelTest::generate_program(7));
  EXPECT_NE(QelTest::generate_program(7), QelTest::generate_program(8));
}

}  // namespace
