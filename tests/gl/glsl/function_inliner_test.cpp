/*
 * Checks the function inliner on small fragment stages, mostly through a table of cases. Each case
 * gives a source, how many times the pass runs, how many of those runs must report a change, and
 * the dump of main that must result. run_pass parses and resolves the source, then applies
 * inline_functions that many times, resolving again after each run that changed the stage. In the
 * cases shown, each changing run inlines one call, so runs caps how many call sites a case can
 * inline. A case with no expected dump must leave main exactly as a run of zero passes leaves it.
 * A separate test checks that a global read by a copied body is moved in front of the caller.
 */
#include "gl/glsl/function_inliner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/resolve.h"
#include "inlining_helpers.h"
#include "resolve_helpers.h"

namespace {
namespace function_inliner_test {

using namespace Qel::GL::SL;

namespace {

// Adapts the inliner to the bool(Stage &) callable that run_pass takes, building a new
// FunctionInliner for every run and returning whether that run changed the stage.
bool inline_functions(Stage &stage) {
  return FunctionInliner().apply(stage);
}

// One row of the inliner table; the fields are read only by InlinesAsTheRulesSay.
struct InlineCase {
  // Streamed after each failing expectation so the failing row can be told apart.
  const char *what;
  const char *source;
  // How many times run_pass applies the pass; a run that finds nothing left to inline returns
  // false and adds nothing to changes.
  int runs;
  // How many runs must return true; for example, with two calls and runs 3, the third run has
  // nothing to do, so changes must be 2.
  int changes;
  // The dump of main after the runs; null when main must stay as it was.
  const char *want;
};

// In the dumps, %N numbers each declaration within one dump, and a block first lists the variables
// it declares, sorted by name, before its statements. The result of the first inlined call is
// _return and that of the next is _return_1; parameter and local copies keep their names unless
// they clash at the call, when they get _1. The nullptr rows must stay unchanged: a function
// called twice, bodies with out parameters, loops, branches or two returns, an inout argument with
// a variable subscript, and calls that are evaluated only conditionally or sit in a global
// initialiser.
const InlineCase inline_cases[] = {
    {"the parameter copy and _return go in front of the assignment, which reads _return",
     "float f(float x) { return x * 2.0; }\n"
     "void main() { float y; y = f(3.0); }\n",
     1, 1,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float x
  ├╴Variable: %5 float y
  ├╴%5 float y
  │ └╴Type: %6 float
  ├╴%4 float x
  │ ├╴Type: %6 float
  │ └╴Literal: 3.0 -> float
  ├╴%3 float _return
  │ ├╴Type: %6 float
  │ └╴Binary: * -> float
  │   ├╴%4 x -> float
  │   └╴Literal: 2.0 -> float
  └╴expr;
    └╴Assignment: = -> float
      ├╴Target: %5
      ├╴%5 y -> float
      └╴%3 _return -> float
)"},
    {"two calls take two runs, in order, and the second result is _return_1",
     "float f(float x) { return x * 2.0; }\n"
     "float g(float z) { return z + 1.0; }\n"
     "void main() { float y = f(1.0); float w = g(2.0); }\n",
     3, 2,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float _return_1
  ├╴Variable: %5 float w
  ├╴Variable: %6 float x
  ├╴Variable: %7 float y
  ├╴Variable: %8 float z
  ├╴%6 float x
  │ ├╴Type: %9 float
  │ └╴Literal: 1.0 -> float
  ├╴%3 float _return
  │ ├╴Type: %9 float
  │ └╴Binary: * -> float
  │   ├╴%6 x -> float
  │   └╴Literal: 2.0 -> float
  ├╴%7 float y
  │ ├╴Type: %9 float
  │ └╴%3 _return -> float
  ├╴%8 float z
  │ ├╴Type: %9 float
  │ └╴Literal: 2.0 -> float
  ├╴%4 float _return_1
  │ ├╴Type: %9 float
  │ └╴Binary: + -> float
  │   ├╴%8 z -> float
  │   └╴Literal: 1.0 -> float
  └╴%5 float w
    ├╴Type: %9 float
    └╴%4 _return_1 -> float
)"},
    {"of a nested pair the inner call goes first",
     "float f(float x) { return x * 2.0; }\n"
     "float g(float z) { return z + 1.0; }\n"
     "void main() { float y = f(g(1.0)); }\n",
     3, 2,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float _return_1
  ├╴Variable: %5 float x
  ├╴Variable: %6 float y
  ├╴Variable: %7 float z
  ├╴%7 float z
  │ ├╴Type: %8 float
  │ └╴Literal: 1.0 -> float
  ├╴%3 float _return
  │ ├╴Type: %8 float
  │ └╴Binary: + -> float
  │   ├╴%7 z -> float
  │   └╴Literal: 1.0 -> float
  ├╴%5 float x
  │ ├╴Type: %8 float
  │ └╴%3 _return -> float
  ├╴%4 float _return_1
  │ ├╴Type: %8 float
  │ └╴Binary: * -> float
  │   ├╴%5 x -> float
  │   └╴Literal: 2.0 -> float
  └╴%6 float y
    ├╴Type: %8 float
    └╴%4 _return_1 -> float
)"},
    {"a built-in function is inlined at each of its calls, as the stage's own code",
     "void main() { vec2 a = mod(vec2(1.0), 2.0); vec2 b = mod(a, 3.0); }\n",
     3, 2,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 vec2 _return
  ├╴Variable: %4 vec2 _return_1
  ├╴Variable: %5 vec2 a
  ├╴Variable: %6 vec2 b
  ├╴Variable: %7 vec2 x
  ├╴Variable: %8 vec2 x_1
  ├╴Variable: %9 float y
  ├╴Variable: %10 float y_1
  ├╴%7 vec2 x
  │ ├╴Type: %11 vec2
  │ └╴Function call: vec2 (constructor) -> vec2
  │   └╴Literal: 1.0 -> float
  ├╴%9 float y
  │ ├╴Type: %12 float
  │ └╴Literal: 2.0 -> float
  ├╴%3 vec2 _return
  │ ├╴Type: %11 vec2
  │ └╴Function call: %13 mod -> vec2
  │   ├╴%7 x -> vec2
  │   └╴Function call: vec2 (constructor) -> vec2
  │     └╴%9 y -> float
  ├╴%5 vec2 a
  │ ├╴Type: %11 vec2
  │ └╴%3 _return -> vec2
  ├╴%8 vec2 x_1
  │ ├╴Type: %11 vec2
  │ └╴%5 a -> vec2
  ├╴%10 float y_1
  │ ├╴Type: %12 float
  │ └╴Literal: 3.0 -> float
  ├╴%4 vec2 _return_1
  │ ├╴Type: %11 vec2
  │ └╴Function call: %13 mod -> vec2
  │   ├╴%8 x_1 -> vec2
  │   └╴Function call: vec2 (constructor) -> vec2
  │     └╴%10 y_1 -> float
  └╴%6 vec2 b
    ├╴Type: %11 vec2
    └╴%4 _return_1 -> vec2
)"},
    {"a user function called twice stays",
     "float f(float x) { return x * 2.0; }\n"
     "void main() { float y = f(1.0) + f(2.0); }\n",
     1, 0, nullptr},
    {"out parameter, loop, if and two returns keep their calls",
     "float o(out float x) { x = 1.0; return 2.0; }\n"
     "float l(float x) { for (int i = 0; i < 2; ++i) x += 1.0; return x; }\n"
     "float c(float x) { if (x > 0.0) x = 0.0; return x; }\n"
     "float r(float x) { return x; return 1.0; }\n"
     "void main() { float a; float y = o(a) + l(1.0) + c(2.0) + r(3.0); }\n",
     1, 0, nullptr},
    {"an inout parameter is copied in and written back; the void call leaves nothing",
     "void twice(inout float x) { x *= 2.0; }\n"
     "void main() { float y = 1.0; twice(y); }\n",
     1, 1,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float x
  ├╴Variable: %4 float y
  ├╴%4 float y
  │ ├╴Type: %5 float
  │ └╴Literal: 1.0 -> float
  ├╴%3 float x
  │ ├╴Type: %5 float
  │ └╴%4 y -> float
  ├╴expr;
  │ └╴Assignment: *= (self-referencing) -> float
  │   ├╴Target: %3
  │   ├╴%3 x -> float
  │   └╴Literal: 2.0 -> float
  └╴expr;
    └╴Assignment: = -> float
      ├╴Target: %4
      ├╴%4 y -> float
      └╴%3 x -> float
)"},
    {"an inout argument that a second evaluation could move keeps its call",
     "void twice(inout float x) { x *= 2.0; }\n"
     "float a[2];\n"
     "void main() { int i = 0; twice(a[i]); }\n",
     1, 0, nullptr},
    {"calls in a loop condition, a branch of ?:, after && and in a global initialiser stay",
     "float f(float x) { return x * 2.0; }\n"
     "bool g(float z) { return z > 1.0; }\n"
     "float h(float z) { return z + 1.0; }\n"
     "bool k(float z) { return z < 1.0; }\n"
     "float e = f(1.0);\n"
     "void main() { float y = 0.0; while (g(y)) { y += 1.0; } y = y > 0.0 ? h(y) : 0.0; bool b = y > 0.0 && k(y); }\n",
     1, 0, nullptr},
    {"copies that clash with names visible at the call get the numeric suffix",
     "float f(float x) { float t = x * 2.0; return t; }\n"
     "void main() { float t = 1.0; float x = 2.0; float y = f(t + x); }\n",
     1, 1,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float t
  ├╴Variable: %5 float t_1
  ├╴Variable: %6 float x
  ├╴Variable: %7 float x_1
  ├╴Variable: %8 float y
  ├╴%4 float t
  │ ├╴Type: %9 float
  │ └╴Literal: 1.0 -> float
  ├╴%6 float x
  │ ├╴Type: %9 float
  │ └╴Literal: 2.0 -> float
  ├╴%7 float x_1
  │ ├╴Type: %9 float
  │ └╴Binary: + -> float
  │   ├╴%4 t -> float
  │   └╴%6 x -> float
  ├╴%5 float t_1
  │ ├╴Type: %9 float
  │ └╴Binary: * -> float
  │   ├╴%7 x_1 -> float
  │   └╴Literal: 2.0 -> float
  ├╴%3 float _return
  │ ├╴Type: %9 float
  │ └╴%5 t_1 -> float
  └╴%8 float y
    ├╴Type: %9 float
    └╴%3 _return -> float
)"},
    {"a caller variable that hides a global the copy reads is renamed instead",
     "uniform float u;\n"
     "float f(float x) { return x * u; }\n"
     "void main() { float u = 2.0; float y = f(u); }\n",
     1, 1,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float u_1
  ├╴Variable: %5 float x
  ├╴Variable: %6 float y
  ├╴%4 float u_1
  │ ├╴Type: %7 float
  │ └╴Literal: 2.0 -> float
  ├╴%5 float x
  │ ├╴Type: %7 float
  │ └╴%4 u_1 -> float
  ├╴%3 float _return
  │ ├╴Type: %7 float
  │ └╴Binary: * -> float
  │   ├╴%5 x -> float
  │   └╴%8 u -> float
  └╴%6 float y
    ├╴Type: %7 float
    └╴%3 _return -> float
)"},
    {"a return without a value, and what follows a return, are not copied",
     "out vec4 color;\n"
     "void set(float v) { color = vec4(v); return; }\n"
     "float f(float x) { return x; color = vec4(0.0); }\n"
     "void main() { set(1.0); float y = f(2.0); }\n",
     3, 2,
     R"(%1 void main()
├╴Return type: %2 void
└╴Block {}
  ├╴Variable: %3 float _return
  ├╴Variable: %4 float v
  ├╴Variable: %5 float x
  ├╴Variable: %6 float y
  ├╴%4 float v
  │ ├╴Type: %7 float
  │ └╴Literal: 1.0 -> float
  ├╴expr;
  │ └╴Assignment: = -> vec4
  │   ├╴Target: %8
  │   ├╴%8 color -> vec4
  │   └╴Function call: vec4 (constructor) -> vec4
  │     └╴%4 v -> float
  ├╴%5 float x
  │ ├╴Type: %7 float
  │ └╴Literal: 2.0 -> float
  ├╴%3 float _return
  │ ├╴Type: %7 float
  │ └╴%5 x -> float
  └╴%6 float y
    ├╴Type: %7 float
    └╴%3 _return -> float
)"},
};

// Every row runs on its own fresh stage, so a failure in one row does not affect the others.
TEST(FunctionInliner, InlinesAsTheRulesSay) {
  for (const InlineCase &c : inline_cases) {
    QelTest::PassRun run = QelTest::run_pass(c.source, inline_functions, c.runs);
    // changes counts only the runs in which the pass returned true, not the runs requested.
    EXPECT_EQ(run.changes, c.changes) << c.what;
    // A null want is replaced by the dump after zero runs, that is, the resolved source untouched
    // by the pass, so the comparison checks that main did not change at all.
    std::string want = c.want ? c.want : QelTest::run_pass(c.source, inline_functions, 0).dump;
    EXPECT_EQ(run.dump, want) << c.what;
  }
}

// Here f is forward-declared before main, and both its definition and the global late come after
// main. Once f's body is copied into main, main reads late before the point where late was
// declared.
TEST(FunctionInliner, MovesTheGlobalsACopyNeedsInFrontOfTheCaller) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(fragment)\n"
      "float f(float x);\n"
      "void main() { float y = f(1.0); }\n"
      "float late = 2.0;\n"
      "float f(float x) { return x * late; }\n",
      Stage::FRAGMENT);
  Stage &stage = prepared.stage();
  // The inliner works on a resolved stage, so declarations and calls must be linked first.
  resolve(stage, RESOLVE_ALL);
  ASSERT_TRUE(FunctionInliner().apply(stage));
  // Resolving again after inlining turns any reference the copy left unlinked or out of order into
  // a diagnostic, which the last check requires to be absent.
  resolve(stage, RESOLVE_ALL);
  std::vector<std::string> order;
  for (const Qel::RefPtr<Statement> &statement : stage.content.body) {
    // Only declarations with a positive source are listed, so the expected order counts just the
    // declarations written in this source.
    if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()); variable && variable->source > 0)
      order.push_back(variable->name);
    if (auto function = dynamic_cast<FunctionDeclaration *>(statement.get()); function && function->source > 0)
      order.push_back(function->name);
  }
  // The forward declaration stays first and the definition of f stays last; late now sits in front
  // of main, which reads it through the copied body.
  EXPECT_EQ(order, (std::vector<std::string>{"f", "late", "main", "f"}));
  EXPECT_TRUE(stage.diagnostics.empty());
}

}  // namespace

}  // namespace function_inliner_test
}  // namespace
