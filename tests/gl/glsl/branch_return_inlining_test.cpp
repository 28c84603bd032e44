// Calls inlined through whole PROGRAM compiles, where earlier rounds have left copies'
// result variables in nested blocks; glslangValidator checks the stage that comes out.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "gl/glsl/compiler.h"
#include "gl/version.h"
#include "pass_helpers.h"

namespace {
namespace branch_return_inlining_test {

using namespace Qel::GL::SL;

namespace {

// A label for the scoped trace, and the functions appended to header.
struct Fixture {
  const char *what;
  const char *source;
};

// Every fixture shares these: a fragment stage, two specialization constants that default to
// false, three uniforms and the color output.
const char header[] =
    "#pragma QEL stage(fragment)\n"
    "layout(constant_id = auto) const bool use_x = false;\n"
    "layout(constant_id = auto) const bool use_y = false;\n"
    "uniform vec3 a;\nuniform vec3 b;\nuniform float k;\nout vec4 color;\n";

// In each fixture a call is inlined inside a nested block or loop branch, and a later call to a
// function that returns from both branches follows it. The third fixture has the caller declare
// its own nested _return.
const Fixture fixtures[] = {
    {"a result left in a loop's branch, then a call after the loop",
     "float weight(int i) { return k * float(i); }\n"
     "vec3 get_x() { if (use_y) { return a; } else { return b; } }\n"
     "vec3 shade() { vec3 r = vec3(0.0); for (int i = 0; i < 4; ++i) if (k > float(i)) { float w = weight(i); "
     "r += vec3(w * w); } if (use_x) r += get_x(); return r; }\n"
     "void main() { color = vec4(shade(), 1.0); }\n"},
    {"a result left in a branch, then a call after it",
     "vec3 get_y() { return use_y ? a : b; }\n"
     "vec3 get_x() { if (use_x) return a; else return b; }\n"
     "void main() { vec3 r = vec3(0.0); if (k > 0.5) { vec3 t = get_y(); r = t * t; } "
     "if (use_x) r += get_x(); color = vec4(r, 1.0); }\n"},
    {"a nested variable of the caller named as results are",
     "vec3 get_x() { if (use_x) { return a; } else { return b; } }\n"
     "void main() { vec3 r = vec3(0.0); if (k > 0.5) { vec3 _return = a * k; r = _return * _return; } "
     "r += get_x(); color = vec4(r, 1.0); }\n"},
};

// All four use_x/use_y combinations run for each fixture, since specialization decides which
// branches survive inlining.
TEST(BranchReturnInlining, LeavesEveryResultDeclared) {
  for (const Fixture &fixture : fixtures)
    for (std::int32_t x = 0; x < 2; ++x)
      for (std::int32_t y = 0; y < 2; ++y) {
        SCOPED_TRACE(std::string(fixture.what) + " use_x=" + std::to_string(x) + " use_y=" + std::to_string(y));
        // A fresh compiler per combination, so nothing from one specialization reaches the next.
        Compiler compiler(Features::latest(Qel::GL::OPENGL));
        compiler.set_source(std::string(header) + fixture.source, "main");
        // The specialization values are set before compile, as int32 0 or 1 for the bool
        // constants.
        compiler.specialize({{"use_x", x}, {"use_y", y}});
        compiler.compile(Compiler::PROGRAM);
        std::string text = compiler.get_stage_glsl(Stage::FRAGMENT);
        // The emitted fragment stage must pass glslangValidator. On failure both the text and the
        // validator's log are printed.
        QelTest::GlslangResult result = QelTest::run_glslang(text, Stage::FRAGMENT);
        EXPECT_EQ(result.exit_code, 0) << text << "\n" << result.log;
      }
}

}  // namespace

}  // namespace branch_return_inlining_test
}  // namespace
