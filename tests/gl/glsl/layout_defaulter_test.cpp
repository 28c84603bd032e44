/*
 * Checks that a pipeline run adds the missing tessellation qualifiers to the "in" layouts of a
 * tess_eval stage and leaves the layouts of other stages as written. Each case compiles one stage,
 * and input_layouts turns its "in" layout statements into text that is compared with the expected
 * lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "pipeline_helpers.h"

namespace {
namespace layout_defaulter_test {

using namespace Qel::GL::SL;

namespace {

// The qualifiers of each "in" layout statement of the stage, one line per statement.
std::string input_layouts(Stage &stage) {
  std::string text;
  for (Qel::RefPtr<Statement> &statement : stage.content.body)
    if (auto layout = dynamic_cast<InterfaceLayout *>(statement.get()); layout && layout->interface == "in") {
      // A comma goes before every qualifier except the first on its line, because empty text or a
      // trailing newline marks a new statement. A qualifier with a value prints as name=value.
      for (const Layout::Qualifier &qualifier : layout->layout.qualifiers)
        text += (text.empty() || text.back() == '\n' ? "" : ", ") + qualifier.name +
                (qualifier.has_value ? "=" + std::to_string(qualifier.value) : "");
      text += "\n";
    }
  return text;
}

struct DefaultCase {
  const char *layouts;
  const char *want;
};

const DefaultCase default_cases[] = {
    {"layout(triangles) in;\n", "triangles, ccw, equal_spacing\n"},
    {"layout(triangles, cw, fractional_odd_spacing) in;\n", "triangles, cw, fractional_odd_spacing\n"},
    {"layout(quads, fractional_even_spacing) in;\n", "quads, fractional_even_spacing, ccw\n"},
    // Qualifiers of a later statement count, but only the first is amended.
    {"layout(isolines) in;\nlayout(cw) in;\n", "isolines, equal_spacing\ncw\n"},
    {"", ""},
};

TEST(LayoutDefaulter, GivesATessellationEvaluationStageItsDefaults) {
  // The expected text keeps the written qualifiers in source order, with the added ones after
  // them. An empty source has no "in" statement and gives an empty string.
  for (const DefaultCase &c : default_cases) {
    QelTest::PipelineRun run(std::string("#pragma QEL stage(tess_eval)\n") + c.layouts +
                             "void main() { gl_Position = gl_in[0].gl_Position; }\n");
    run.generate();
    EXPECT_EQ(input_layouts(run.stage(Stage::TESS_EVAL)), c.want) << c.layouts;
  }
}

TEST(LayoutDefaulter, LeavesOtherStagesAlone) {
  QelTest::PipelineRun run("#pragma QEL stage(geometry)\n"
                           "layout(triangles) in;\n"
                           "layout(points, max_vertices=1) out;\n"
                           "void main() { EmitVertex(); }\n");
  run.generate();
  // The geometry stage keeps its one triangles qualifier, with nothing added.
  EXPECT_EQ(input_layouts(run.stage(Stage::GEOMETRY)), "triangles\n");
}

}  // namespace

}  // namespace layout_defaulter_test
}  // namespace
