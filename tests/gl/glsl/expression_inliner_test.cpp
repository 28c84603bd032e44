/*
 * Tests the pass that replaces reads of a local variable or global constant with the value it
 * surely holds at that read. Each case runs the pass through run_pass on a source and compares the
 * resulting dump with the dump of the expected source, which goes through the same helper with a
 * third argument of 0, so both sides are parsed and printed alike. A case with no expectation must
 * come out unchanged and report no change; otherwise the helper must report exactly one change.
 * The cases probe the limits of the pass: branches, loops, shadowing names, partial writes, calls
 * with out parameters and implicit-derivative lookups.
 */
#include "gl/glsl/expression_inliner.h"

#include <gtest/gtest.h>

#include "inlining_helpers.h"

namespace {
namespace expression_inliner_test {

using namespace Qel::GL::SL;

namespace {

// Adapts the pass to the callback run_pass takes; a new inliner is built for each run, so nothing
// carries over between cases, and the result of apply is passed back.
bool inline_expressions(Stage &stage) {
  return ExpressionInliner().apply(stage);
}

struct ExpressionCase {
  // Printed with each failed expectation, to name the case.
  const char *what;
  const char *source;
  // The source as it reads after the run; null when it must stay as it was.
  const char *want;
};

// Each source ends with the function whose dump is compared; the globals before it are
// the same in source and expectation.
const ExpressionCase expression_cases[] = {
    {"a literal goes into all three reads",
     "out float o;\nvoid main() { float a = 2.0; o = a + a * a; }\n",
     "out float o;\nvoid main() { float a = 2.0; o = 2.0 + 2.0 * 2.0; }\n"},
    {"a plain variable goes into every read",
     "uniform float u;\nout float o;\nvoid main() { float a = u; o = a + a; }\n",
     "uniform float u;\nout float o;\nvoid main() { float a = u; o = u + u; }\n"},
    {"a product read once is moved",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; o = a + 1.0; }\n",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; o = u * 3.0 + 1.0; }\n"},
    {"a product read twice stays",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; o = a + a; }\n", nullptr},
    {"an assigned value replaces the read after it",
     "uniform float u;\nout float o;\nvoid main() { float a; a = u * 3.0; o = a; }\n",
     "uniform float u;\nout float o;\nvoid main() { float a; a = u * 3.0; o = u * 3.0; }\n"},
    {"a value given inside an if is not read after it",
     "uniform float u;\nout float o;\nvoid main() { float a = 0.0; if (u > 0.0) { a = 1.0; } o = a; }\n", nullptr},
    {"a value given in one branch is not read in the other",
     "uniform float u;\nout float o;\nvoid main() { float a; if (u > 0.0) { a = 1.0; } else { o = a; } }\n", nullptr},
    {"a computed value given before a loop is not computed in the loop",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; for (int i = 0; i < 4; ++i) { o += a; } }\n",
     nullptr},
    {"a literal given before a loop goes into it",
     "out float o;\nvoid main() { float a = 3.0; for (int i = 0; i < 4; ++i) { o += a; } }\n",
     "out float o;\nvoid main() { float a = 3.0; for (int i = 0; i < 4; ++i) { o += 3.0; } }\n"},
    {"a read earlier in a loop body than an assignment there keeps its variable",
     "out float o;\nvoid main() { float a = 3.0; for (int i = 0; i < 4; ++i) { o += a; a = 1.0; } }\n", nullptr},
    {"a write in an inner loop keeps an earlier read of the outer loop",
     "out float o;\nvoid main() { float a = 3.0; for (int i = 0; i < 4; ++i) { o += a; for (int j = 0; j < 2; ++j) { a = 1.0; } } }\n",
     nullptr},
    {"a declaration in a loop's init gives no value",
     "out float o;\nvoid main() { for (float a = 3.0; a < 4.0; ) { o = a; break; } }\n", nullptr},
    {"a compound assignment reads its target without replacing it, a plain one does not read it",
     "out float o;\nvoid main() { float a = 3.0; float b = 1.0; b += a; a = 2.0; o = b; }\n",
     "out float o;\nvoid main() { float a = 3.0; float b = 1.0; b += 3.0; a = 2.0; o = b; }\n"},
    {"a value that reads a name its variable hides stays before the declaration",
     "uniform vec2 p;\nout vec4 o;\nvoid main() { vec3 p = vec3(p, 1.0); o = vec4(p, 1.0); }\n", nullptr},
    {"a value stays out of a block that declares a name it reads",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; if (u > 0.0) { float u = 1.0; o = a + u; } }\n",
     "uniform float u;\nout float o;\nvoid main() { float a = u * 3.0; if (u > 0.0) { float u = 1.0; o = a + 1.0; } }\n"},
    {"after a write to one component the whole vector takes no value from its declaration",
     "out vec2 o;\nvoid main() { vec2 v = vec2(1.0); v.x = 2.0; o = v; }\n", nullptr},
    {"uniforms, inputs, outputs and global variables are never replaced",
     "uniform float u;\nin float i;\nout float o;\nfloat g = 1.0;\nvoid main() { o = 1.0; o = u + i + o + g; }\n",
     nullptr},
    {"a global constant with a literal is replaced",
     "const float k = 2.0;\nout float o;\nvoid main() { o = k * k; }\n",
     "const float k = 2.0;\nout float o;\nvoid main() { o = 2.0 * 2.0; }\n"},
    {"a write to a variable that the value reads blocks it",
     "uniform float u;\nout float o;\nvoid main() { float b = u; float c = u; float a; a = b * c; b = 0.0; o = a; }\n",
     "uniform float u;\nout float o;\nvoid main() { float b = u; float c = u; float a; a = u * u; b = 0.0; o = a; }\n"},
    {"a call of a user function blocks values that read a global",
     "float g;\nvoid touch() { g = 1.0; }\nout float o;\nvoid main() { float a = g * 2.0; touch(); o = a; }\n",
     nullptr},
    {"an argument for an out or inout parameter is never replaced",
     "void twice(inout float x) { x *= 2.0; }\nout float o;\nvoid main() { float a = 1.0; twice(a); o = a; }\n",
     nullptr},
    {"an out argument blocks values that read its variable",
     "uniform float u;\nout float o;\nvoid split(float x, out float y) { y = x; }\n"
     "void main() { float w = u; float a = w * 2.0; split(1.0, w); o = a; }\n",
     "uniform float u;\nout float o;\nvoid split(float x, out float y) { y = x; }\n"
     "void main() { float w = u; float a = u * 2.0; split(1.0, w); o = a; }\n"},
    {"an increment blocks the value of its variable",
     "out int o;\nvoid main() { int a = 1; a++; o = a; }\n", nullptr},
    {"a value with a call of a user function is never moved",
     "float g;\nfloat next() { g += 1.0; return g; }\nout float o;\nvoid main() { float a = next(); o = g + a; }\n",
     nullptr},
    {"an implicit-derivative lookup does not move into a branch",
     "uniform sampler2D s;\nin vec2 uv;\nout vec4 o;\nvoid main() { vec4 t = texture(s, uv); if (uv.x > 0.5) { o = t; } }\n",
     nullptr},
};

// In the first case three reads are replaced and one change is still expected, so run.changes does
// not count replacements one by one. The declarations stay in every expectation: in "a plain
// variable" float a = u; remains while o = a + a becomes o = u + u. In "a write to a variable that
// the value reads" a = b * c becomes a = u * u, yet o = a keeps its variable because b is written
// in between.
TEST(ExpressionInliner, ReplacesOnlyReadsThatSurelySeeTheValue) {
  for (const ExpressionCase &c : expression_cases) {
    // The run holds the dump after the pass and the number of changes the helper reported.
    QelTest::PassRun run = QelTest::run_pass(c.source, inline_expressions);
    // The expected text goes through run_pass as well, so its dump has the same form as the run's;
    // with no expectation the source itself is dumped, and the run must then match it.
    std::string want = QelTest::run_pass(c.want ? c.want : c.source, inline_expressions, 0).dump;
    EXPECT_EQ(run.changes, c.want ? 1 : 0) << c.what;
    EXPECT_EQ(run.dump, want) << c.what;
  }
}

}  // namespace

}  // namespace expression_inliner_test
}  // namespace
