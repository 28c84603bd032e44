// Calls of built-in functions whose argument is a name declared with another type
// elsewhere in the stage: the stage copies only the overloads its calls can select, and
// must still take the one the name's type in scope selects. Each stage passes
// glslangValidator.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace builtin_selection_test {

namespace {

using namespace Qel::GL::SL;

struct SelectionCase {
  const char *what;
  const char *source;
};

const SelectionCase selection_cases[] = {
    {"an input generated from the vertex stage, beside a local float of its name",
     "#version 450\n"
     "#pragma QEL stage(vertex)\n"
     "out vec3 x;\n"
     "void main() { x = vec3(1.0, 2.0, 3.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "float f() { float x = 2.0; return x; }\n"
     "void main() { color = vec4(normalize(x), f()); }\n"},
    {"a global vec2 hidden by a local vec3",
     "#version 450\n"
     "uniform vec2 p;\n"
     "#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "void main() { vec3 p = vec3(1.0, 2.0, 3.0); color = vec4(normalize(p), 1.0); }\n"},
    {"a global float hidden by a vec3 parameter",
     "#version 450\n"
     "uniform float k;\n"
     "#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(k); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "vec3 g(vec3 k) { return normalize(k); }\n"
     "void main() { color = vec4(g(vec3(k)), max(k, 0.5)); }\n"},
};

TEST(BuiltinSelection, TakesTheOverloadOfTheTypeInScope) {
  for (const SelectionCase &c : selection_cases) {
    Compiler compiler(Features::latest(Qel::GL::OPENGL));
    compiler.set_source(c.source, "selection.glsl");
    ASSERT_NO_THROW(compiler.compile(Compiler::PROGRAM)) << c.what;
    for (Stage::Type type : compiler.get_stages()) {
      std::string text = compiler.get_stage_glsl(type);
      QelTest::GlslangResult result = QelTest::run_glslang(text, type);
      EXPECT_EQ(result.exit_code, 0) << c.what << "\n" << text << "\n" << result.log;
    }
  }
}

}  // namespace

}  // namespace builtin_selection_test
}  // namespace
