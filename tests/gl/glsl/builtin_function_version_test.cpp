// Built-in functions newer than the language the source leaves unstated: the stage's
// "#version" must rise to the version that has them, or the target must say it lacks them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace builtin_function_version_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

struct FunctionCase {
  const char *call;
  const char *version_line;
};

// The language versions that brought them: the bit functions are new in 4.00, the fine and
// coarse derivatives in 4.50.
const FunctionCase function_cases[] = {
    {"float(bitfieldExtract(value, 1, 2))", "#version 400\n"},
    {"float(bitfieldInsert(value, 3, 1, 2))", "#version 400\n"},
    {"float(bitfieldReverse(value))", "#version 400\n"},
    {"float(bitCount(value))", "#version 400\n"},
    {"float(findLSB(value))", "#version 400\n"},
    {"float(findMSB(value))", "#version 400\n"},
    {"dFdxFine(p)", "#version 450\n"},
    {"dFdyFine(p)", "#version 450\n"},
    {"fwidthFine(p)", "#version 450\n"},
    {"dFdxCoarse(p)", "#version 450\n"},
    {"dFdyCoarse(p)", "#version 450\n"},
    {"fwidthCoarse(p)", "#version 450\n"},
};

std::string fragment_source(const std::string &call) {
  // Uniforms would get locations, which ask for 4.30 of their own.
  return "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main()\n{\n"
         "  int value = int(gl_FragCoord.x);\n  float p = gl_FragCoord.y;\n  color = vec4(" +
         call + ");\n}\n";
}

struct Compiled {
  std::string glsl;
  std::string errors;
  // What a failed compile threw.
  std::string failure;
};

Compiled compile_fragment(const std::string &call, const Features &target) {
  Compiler compiler(target);
  compiler.set_source(fragment_source(call), "functions.glsl");
  Compiled compiled;
  try {
    compiler.compile(Compiler::PROGRAM);
    compiled.glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
  } catch (const invalid_shader_source &error) {
    compiled.failure = error.what();
  }
  for (const Stage &stage : compiler.get_module()->stages)
    for (const Diagnostic &diagnostic : stage.diagnostics)
      if (diagnostic.severity == Diagnostic::ERR)
        compiled.errors += diagnostic.message + "\n";
  return compiled;
}

TEST(BuiltinFunctionVersion, RaisesTheVersionToTheFunctions) {
  Features target = Features::from_api_version(Qel::GL::OPENGL, {4, 5});
  for (const FunctionCase &c : function_cases) {
    Compiled compiled = compile_fragment(c.call, target);
    EXPECT_EQ(compiled.errors, "") << c.call;
    EXPECT_EQ(compiled.glsl.rfind(c.version_line, 0), 0u) << c.call << "\n" << compiled.glsl;
    GlslangResult result = run_glslang(compiled.glsl, Stage::FRAGMENT);
    EXPECT_EQ(result.exit_code, 0) << c.call << "\n" << compiled.glsl << "\n" << result.log;
  }
}

struct UnavailableCase {
  Version api_version;
  const char *call;
  const char *errors;
};

TEST(BuiltinFunctionVersion, ReportsFunctionsTheTargetLacks) {
  const UnavailableCase cases[] = {
      {{3, 3}, "float(findMSB(value))", "Function findMSB is not supported\n"},
      {{4, 3}, "dFdyCoarse(p)", "Function dFdyCoarse is not supported\n"},
  };
  for (const UnavailableCase &c : cases) {
    Features target = Features::from_api_version(Qel::GL::OPENGL, c.api_version);
    Compiled compiled = compile_fragment(c.call, target);
    EXPECT_EQ(compiled.errors, c.errors) << c.call;
    // The call's own line of the source.
    EXPECT_EQ(compiled.failure, "functions.glsl:7: " + std::string(c.errors, std::strlen(c.errors) - 1))
        << c.call;
  }
}

TEST(BuiltinFunctionVersion, TakesTheGpuShader5ExtensionForTheBitFunctions) {
  Features target = Features::from_api_version(Qel::GL::OPENGL, {3, 3});
  target.arb_gpu_shader5 = true;
  Compiled compiled = compile_fragment("float(bitCount(value))", target);
  EXPECT_EQ(compiled.errors, "");
  // glslang 12.0 supports the extension only partly and lacks its bit functions.
  EXPECT_EQ(compiled.glsl.rfind("#version 330\n#extension GL_ARB_gpu_shader5: require\n", 0), 0u) << compiled.glsl;
}

}  // namespace

}  // namespace builtin_function_version_test
}  // namespace
