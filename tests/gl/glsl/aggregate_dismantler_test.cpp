/*
 * Runs AggregateDismantler once over small GLSL stages and compares the result with the expected
 * source. A case with expected text must count exactly one change and dump as that text does. A
 * case without it must count no change and dump as its own source. The expected side also goes
 * through run_pass, so the two are compared as dumps rather than as raw text.
 */
#include "gl/glsl/aggregate_dismantler.h"

#include <gtest/gtest.h>

#include "inlining_helpers.h"

namespace {
namespace aggregate_dismantler_test {

using namespace Qel::GL::SL;

namespace {

bool dismantle(Stage &stage) {
  // Each call makes a fresh dismantler, so nothing carries over between runs.
  return AggregateDismantler().apply(stage);
}

struct DismantleCase {
  const char *what;
  const char *source;
  // The source as it reads after the run; null when it must stay as it was.
  const char *want;
};

// Together the cases show when a struct or array is split. Every use must be a member access, or a
// constant subscript within bounds and below 63. The variable must be local, with no initialiser
// or a struct constructor giving every member. The new variables are declared just before the
// original, which stays, and only the uses move to them.
const DismantleCase dismantle_cases[] = {
    {"a struct whose members are each named becomes one variable per member, in front of it",
     "struct S { float a; float b; };\nout float o;\n"
     "void main() { S s; s.a = 1.0; s.b = 2.0; o = s.a + s.b; }\n",
     "struct S { float a; float b; };\nout float o;\n"
     "void main() { float s_a; float s_b; S s; s_a = 1.0; s_b = 2.0; o = s_a + s_b; }\n"},
    {"an array read at constant subscripts becomes one variable per element",
     "out float o;\nvoid main() { float arr[4]; arr[0] = 1.0; arr[3] = 2.0; o = arr[0] + arr[1] + arr[2] + arr[3]; }\n",
     "out float o;\nvoid main() { float arr_0; float arr_1; float arr_2; float arr_3; float arr[4]; "
     "arr_0 = 1.0; arr_3 = 2.0; o = arr_0 + arr_1 + arr_2 + arr_3; }\n"},
    {"the constructor's arguments become the members' initial values",
     "struct S { float a; vec2 b; };\nuniform float u;\nout float o;\n"
     "void main() { S s = S(1.0, vec2(u)); o = s.a + s.b.y; }\n",
     "struct S { float a; vec2 b; };\nuniform float u;\nout float o;\n"
     // The parts evaluate the constructor's arguments; the whole keeps no initialiser that
     // would evaluate them again.
     "void main() { float s_a = 1.0; vec2 s_b = vec2(u); S s; o = s_a + s_b.y; }\n"},
    {"a member that is an array stays an array",
     "struct S { float a[2]; float b; };\nout float o;\n"
     "void main() { S s; s.a[1] = 1.0; s.b = 2.0; o = s.a[1] + s.b; }\n",
     "struct S { float a[2]; float b; };\nout float o;\n"
     "void main() { float s_a[2]; float s_b; S s; s_a[1] = 1.0; s_b = 2.0; o = s_a[1] + s_b; }\n"},
    {"a member that is a struct is dismantled one level per run",
     "struct T { float x; };\nstruct S { T t; float b; };\nout float o;\n"
     "void main() { S s; s.t.x = 1.0; s.b = 2.0; o = s.t.x + s.b; }\n",
     "struct T { float x; };\nstruct S { T t; float b; };\nout float o;\n"
     "void main() { T s_t; float s_b; S s; s_t.x = 1.0; s_b = 2.0; o = s_t.x + s_b; }\n"},
    {"a name already taken gets the numeric suffix",
     "struct S { float a; };\nout float o;\n"
     "void main() { float s_a = 3.0; S s; s.a = 1.0; o = s.a + s_a; }\n",
     "struct S { float a; };\nout float o;\n"
     "void main() { float s_a = 3.0; float s_a_1; S s; s_a_1 = 1.0; o = s_a_1 + s_a; }\n"},
    {"a use of the whole struct keeps it",
     "struct S { float a; };\nout float o;\nvoid main() { S s; s.a = 1.0; S t = s; o = t.a; }\n", nullptr},
    {"passing the struct to a function keeps it",
     "struct S { float a; };\nfloat f(S x) { return x.a; }\nout float o;\nvoid main() { S s; s.a = 1.0; o = f(s); }\n",
     nullptr},
    {"a variable subscript keeps the array",
     "uniform int k;\nout float o;\nvoid main() { float arr[2]; arr[0] = 1.0; arr[1] = 2.0; o = arr[k]; }\n", nullptr},
    {"a subscript past the end keeps the array",
     "out float o;\nvoid main() { float arr[2]; arr[0] = 1.0; o = arr[2]; }\n", nullptr},
    {"a subscript of 63 or more keeps the array",
     "out float o;\nvoid main() { float arr[70]; arr[0] = 1.0; o = arr[63]; }\n", nullptr},
    {"an array with an initialiser is kept",
     "float g[2];\nout float o;\nvoid main() { float arr[2] = g; o = arr[0] + arr[1]; }\n", nullptr},
    {"a struct initialised by anything but a constructor is kept",
     "struct S { float a; };\nuniform S u;\nout float o;\nvoid main() { S s = u; o = s.a; }\n", nullptr},
    {"a struct whose constructor gives fewer members is kept",
     "struct S { float a; float b; };\nout float o;\nvoid main() { S s = S(1.0); o = s.a + s.b; }\n", nullptr},
    {"uniforms, inputs, outputs and parameters are kept",
     "struct S { float a; };\nuniform S u;\nin float i[2];\nout float v[2];\n"
     "void main() { v[0] = u.a + i[0]; v[1] = i[1]; }\n",
     nullptr},
    {"a parameter is kept",
     "struct S { float a; };\nfloat f(S p) { return p.a; }\n", nullptr},
};

TEST(AggregateDismantler, SplitsAggregatesUsedOnlyByConstantIndex) {
  for (const DismantleCase &c : dismantle_cases) {
    // run holds the change count and the dump after one pass over the case's source.
    QelTest::PassRun run = QelTest::run_pass(c.source, dismantle);
    // For a kept case the source itself is dumped the same way, so it must come out unchanged.
    std::string want = QelTest::run_pass(c.want ? c.want : c.source, dismantle, 0).dump;
    // One change per run, even where a nested struct leaves more to split, since the next level
    // waits for another run.
    EXPECT_EQ(run.changes, c.want ? 1 : 0) << c.what;
    EXPECT_EQ(run.dump, want) << c.what;
  }
}

}  // namespace

}  // namespace aggregate_dismantler_test
}  // namespace
