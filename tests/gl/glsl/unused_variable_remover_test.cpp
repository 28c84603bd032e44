#include "gl/glsl/unused_variable_remover.h"

#include <gtest/gtest.h>

#include <string>

#include "optimize_helpers.h"

namespace {
namespace unused_variable_remover_test {

using namespace Qel::GL::SL;

namespace {

struct VariableCase {
  // The stage's source after its stage line: declarations on one line, functions on the next.
  const char *source;
  // What one run leaves and what a second run leaves, written by hand; null for no change.
  const char *first;
  const char *second;
};

const VariableCase fragment_cases[] = {
    // Assigned and never read: the assignment goes first, the declaration a run later, and
    // the uniform read only by the deleted assignment with it.
    {"out vec4 c; uniform float u;\nvoid main() { float x; x = u; c = vec4(1.0); }",
     "out vec4 c; uniform float u;\nvoid main() { float x; c = vec4(1.0); }",
     "out vec4 c;\nvoid main() { c = vec4(1.0); }"},
    // Never mentioned: gone at once with its initialiser.
    {"out vec4 c; uniform float u;\nvoid main() { float y = u; c = vec4(1.0); }",
     "out vec4 c; uniform float u;\nvoid main() { c = vec4(1.0); }", "out vec4 c;\nvoid main() { c = vec4(1.0); }"},
    // An initialiser overwritten before any read.
    {"out vec4 c; uniform float u;\nvoid main() { float x = 1.0; x = u; c = vec4(x); }",
     "out vec4 c; uniform float u;\nvoid main() { float x; x = u; c = vec4(x); }", nullptr},
    // A value assigned in a branch and read after it.
    {"out vec4 c; uniform float u;\nvoid main() { float x = 0.0; if (u > 0.0) x = 1.0; c = vec4(x); }", nullptr,
     nullptr},
    // A value assigned late in a loop body and read at its top in the next round.
    {"out vec4 c; uniform float u;\nvoid main() { float x = 0.0; for (int i = 0; i < 4; ++i) { c = vec4(x); x = u; } }",
     nullptr, nullptr},
    // The same where the first round reads a value from outside the function: a parameter
    // and a local the function never gave one.
    {"out vec4 c; uniform float u;\nfloat h(float p) { float s = 0.0; for (int i = 0; i < 4; ++i) { s += p; p = u; } return s; } void main() { c = vec4(h(1.0)); }",
     nullptr, nullptr},
    {"out vec4 c; uniform float u;\nvoid main() { float x; for (int i = 0; i < 4; ++i) { if (i > 0) c = vec4(x); x = u; } }",
     nullptr, nullptr},
    // The last whole write of an output stays; what it overwrites goes.
    {"out vec4 c; uniform float u;\nvoid main() { c = vec4(1.0); c = vec4(u); }",
     "out vec4 c; uniform float u;\nvoid main() { c = vec4(u); }", nullptr},
    {"out vec4 c; uniform float u;\nvoid main() { c = vec4(1.0); c.x = u; }", nullptr, nullptr},
    // A statement that only reads goes; one that calls stays, even with an unread assignment.
    {"out vec4 c; uniform float u;\nvoid g() { } void main() { u; g(); c = vec4(1.0); }",
     "out vec4 c; uniform float u;\nvoid g() { } void main() { g(); c = vec4(1.0); }",
     "out vec4 c;\nvoid g() { } void main() { g(); c = vec4(1.0); }"},
    {"out vec4 c; uniform float u;\nfloat h(float a) { return a; } void main() { float x; x = h(u); c = vec4(1.0); }",
     nullptr, nullptr},
    // Parameters stay, read or not.
    {"out vec4 c;\nfloat h(float a, float b) { return 1.0; } void main() { c = vec4(h(1.0, 2.0)); }", nullptr, nullptr},
    // An out parameter's value reaches the caller.
    {"out vec4 c; uniform float u;\nvoid set(out float r) { r = u; } void main() { float x; set(x); c = vec4(x); }",
     nullptr, nullptr},
    // An output written before a return stays although a later write follows on the other path.
    {"out vec4 c; uniform float u;\nvoid main() { if (u > 0.0) { c = vec4(1.0); return; } c = vec4(2.0); }", nullptr,
     nullptr},
    // A global written in one function and read in another.
    {"out vec4 c; uniform float u; float g;\nvoid set() { g = u; } void main() { set(); c = vec4(g); }", nullptr,
     nullptr},
    {"out vec4 c;\nvoid main() { int k = 0; k++; c = vec4(float(k)); }", nullptr, nullptr},
    // A buffer block's writes are read after the stage.
    {"out vec4 c; uniform float u; buffer Data { float v[]; } data;\nvoid main() { data.v[0] = u; c = vec4(1.0); }",
     nullptr, nullptr},
};

// Runs the pass twice on the stage of the type in the source, checking each result.
void check_runs(const char *stage_line, const VariableCase &c, Stage::Type type) {
  auto source = [stage_line](const char *text) { return std::string(stage_line) + text + "\n"; };
  QelTest::ResolvedStage s(source(c.source), type);
  // The built-in variables nothing mentions go in the first run.
  EXPECT_TRUE(UnusedVariableRemover().apply(s.stage())) << c.source;
  const char *first = c.first ? c.first : c.source;
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source(first), type).dump()) << c.source;
  s.resolve();
  EXPECT_EQ(UnusedVariableRemover().apply(s.stage()), c.second != nullptr) << c.source;
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source(c.second ? c.second : first), type).dump()) << c.source;
}

TEST(UnusedVariableRemover, DeletesWhatNothingReadsInAFragmentStage) {
  for (const VariableCase &c : fragment_cases)
    check_runs("#pragma QEL stage(fragment)\n", c, Stage::FRAGMENT);
}

TEST(UnusedVariableRemover, DeletesTheWritesOfAVertexOutputNoStageReads) {
  const VariableCase c = {"out vec4 v;\nvoid main() { v = vec4(1.0); gl_Position = vec4(0.0); }",
                          "out vec4 v;\nvoid main() { gl_Position = vec4(0.0); }",
                          "\nvoid main() { gl_Position = vec4(0.0); }"};
  check_runs("#pragma QEL stage(vertex)\n", c, Stage::VERTEX);
}

const VariableCase geometry_cases[] = {
    // Each emitted vertex reads the outputs written before it.
    {"\nvoid main() { gl_Position = vec4(1.0); EmitVertex(); gl_Position = vec4(2.0); EmitVertex(); }", nullptr,
     nullptr},
    // An "out" variable named "gl_" is an output with no next stage to read it.
    {"\nvoid main() { gl_Layer = 1; gl_Layer = 2; }", "\nvoid main() { gl_Layer = 2; }", nullptr},
};

TEST(UnusedVariableRemover, KeepsTheOutputsOfAGeometryStage) {
  for (const VariableCase &c : geometry_cases)
    check_runs("#pragma QEL stage(geometry)\nlayout(triangles) in; layout(triangle_strip, max_vertices=3) out;",
               c, Stage::GEOMETRY);
}

TEST(UnusedVariableRemover, DropsAVertexOutputsWritesOnceTheFragmentInputGoes) {
  const std::string vertex_source = "#pragma QEL stage(vertex)\nout vec4 v;\nvoid main() { v = vec4(1.0); gl_Position = vec4(0.0); }\n";
  QelTest::ResolvedStage vertex(vertex_source, Stage::VERTEX);
  QelTest::ResolvedStage fragment("#pragma QEL stage(fragment)\nin vec4 v; out vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  VariableDeclaration *output = QelTest::find_variable(vertex.stage(), "v");
  VariableDeclaration *input = QelTest::find_variable(fragment.stage(), "v");
  output->linked_declaration = input;
  input->linked_declaration = output;

  // While linked, the vertex output feeds the next stage.
  const std::string linked = vertex.dump();
  EXPECT_NE(linked.find("out vec4 v (linked)"), std::string::npos);
  EXPECT_TRUE(UnusedVariableRemover().apply(vertex.stage()));
  EXPECT_EQ(vertex.dump(), linked);

  EXPECT_TRUE(UnusedVariableRemover().apply(fragment.stage()));
  EXPECT_EQ(QelTest::find_variable(fragment.stage(), "v"), nullptr);
  EXPECT_EQ(output->linked_declaration, nullptr);

  vertex.resolve();
  EXPECT_TRUE(UnusedVariableRemover().apply(vertex.stage()));
  EXPECT_EQ(vertex.dump(),
            QelTest::ExpectedStage("#pragma QEL stage(vertex)\nout vec4 v;\nvoid main() { gl_Position = vec4(0.0); }\n",
                                   Stage::VERTEX)
                .dump());
}

}  // namespace

}  // namespace unused_variable_remover_test
}  // namespace
