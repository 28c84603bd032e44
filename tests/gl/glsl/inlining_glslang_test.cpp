// The inlining and dismantling passes run to their end as the optimisation round orders
// them, and glslangValidator checks that the written stage is still valid GLSL.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/aggregate_dismantler.h"
#include "gl/glsl/expression_inliner.h"
#include "gl/glsl/function_inliner.h"
#include "gl/version.h"
#include "pass_helpers.h"

namespace {
namespace inlining_glslang_test {

using namespace Qel::GL::SL;

namespace {

// Far more rounds than any fixture needs: each round inlines or splits something.
constexpr int max_rounds = 50;

// Runs the three passes in the round's order until a round changes nothing; the number
// of rounds that changed the stage.
int run_rounds(QelTest::PreparedModule &prepared, Stage &stage) {
  // Each round runs the inliner, then the dismantler, then the expression inliner.
  for (int round = 0; round < max_rounds; ++round) {
    bool changed = false;
    if (FunctionInliner().apply(stage)) {
      // The stage is resolved after each pass that changed it, so the next pass sees links for the
      // code just inserted or split.
      prepared.resolve();
      changed = true;
    }
    if (AggregateDismantler().apply(stage)) {
      prepared.resolve();
      changed = true;
    }
    if (ExpressionInliner().apply(stage)) {
      prepared.resolve();
      changed = true;
    }
    // Returns the index of the first round with no change, which equals the number of rounds
    // before it, each of which changed the stage; a source with nothing to do returns 0.
    if (!changed)
      return round;
  }
  // Reaching the cap means the passes never settled; the test treats that as a failure.
  return max_rounds;
}

struct Fixture {
  const char *what;
  const char *source;
};

// Each fixture targets a case the inliner or dismantler rewrites: clashing copied names, chained
// and built-in calls, inout write-back, calls with effects under ?: and &&, values changed inside
// loops and branches, and a struct constructor with an array read at constant subscripts.
const Fixture fixtures[] = {
    {"copied names that clash, and a caller variable hiding a global",
     "uniform float u;\nout vec4 color;\n"
     "float scale(float x) { float t = x * u; return t; }\n"
     "void main() { float t = 1.0; float u = 2.0; float x = scale(t + u); color = vec4(x, t, u, 1.0); }\n"},
    {"a chain of calls and a built-in overload with a body",
     "in vec2 uv;\nout vec4 color;\n"
     "float inner(float z) { return z + 1.0; }\n"
     "float outer(float x) { return inner(x) * 2.0; }\n"
     "void main() { vec2 m = mod(uv, 0.25); color = vec4(outer(m.x), outer(m.y), 0.0, 1.0); }\n"},
    {"an inout parameter written back, and a void call",
     "in vec2 uv;\nout vec4 color;\n"
     "void twice(inout float x) { x *= 2.0; }\n"
     "void paint(float v) { color = vec4(v); return; }\n"
     "void main() { float y = uv.x; twice(y); paint(y); }\n"},
    {"calls with effects in conditional operands",
     "in vec2 uv;\nout vec4 color;\nfloat hits = 0.0;\n"
     "float count(float v) { hits += 1.0; return v; }\n"
     "bool cut(float v) { discard; return v > 0.0; }\n"
     "void main() { float a = uv.x > 0.5 ? count(uv.y) : 0.0; bool b = uv.y > 2.0 && cut(uv.x); "
     "float z = uv.x; color = vec4(a, hits, b ? z : 0.0, 1.0); }\n"},
    {"values across loops, branches and writes to what they read",
     "in vec2 uv;\nout vec4 color;\n"
     "void main() { float b = uv.x; float c = uv.y; float a = b * c; b = 0.0; float s = 0.0; float k = 3.0; "
     "for (int i = 0; i < 4; ++i) { s += a + k; k = 1.0; } if (uv.x > 0.5) { c = 2.0; } color = vec4(a, s, c, b); }\n"},
    {"a struct with a constructor and an array read by constant subscripts",
     "in vec2 uv;\nout vec4 color;\nstruct Pair { float a; vec2 b; };\n"
     "void main() { Pair p = Pair(uv.x, uv); float w[3]; w[0] = p.a; w[1] = p.b.y; w[2] = 0.5; "
     "color = vec4(w[0], w[1], w[2], 1.0); }\n"},
};

TEST(InliningPasses, LeaveValidGlsl) {
  for (const Fixture &fixture : fixtures) {
    QelTest::PreparedModule prepared(std::string("#pragma QEL stage(fragment)\n") + fixture.source);
    Stage &stage = prepared.stage(Stage::FRAGMENT);
    // Fixes the version the writer puts at the top of the stage, so glslang checks the text
    // against GLSL 3.30.
    stage.required_features.glsl_version = Qel::GL::Version(3, 30);
    int rounds = run_rounds(prepared, stage);
    // Every fixture must give the passes something to change, and they must reach a round with no
    // change before the cap.
    EXPECT_GT(rounds, 0) << fixture.what;
    EXPECT_LT(rounds, max_rounds) << fixture.what;
    std::string text = QelTest::glsl(stage);
    // glslang's exit code decides the result; its log and the written text go with the failure.
    QelTest::GlslangResult result = QelTest::run_glslang(text, Stage::FRAGMENT);
    EXPECT_EQ(result.exit_code, 0) << fixture.what << "\n" << text << "\n" << result.log;
  }
}

}  // namespace

}  // namespace inlining_glslang_test
}  // namespace
