// Modules written outside the project on which the compiler wrote GLSL that its target
// refused: for each target the module either compiles to stages that glslangValidator
// accepts at the version and profile they ask for, or the compile fails with located
// errors naming what the target lacks.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/gl/glsl/pass_helpers.h"
#include "tests/gl/support/fault_modules.h"

namespace {
namespace target_lacks_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

// Short names for the two APIs, so each row of target_cases fits on a line and the label below can
// test c.api == ES.
constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;
// Rows with a module of their own; the others read tests/gl/glsl/faults/<name>.glsl.
const char *const from_file = nullptr;

// A second form of the version fault: gl_FragColor under "#version 450".
const char *const version_450_for_110 = R"(#pragma QEL stage(fragment)
#version 450
out vec4 color;
void main() { color = vec4(1.0); }
)";

// A majority on a uniform block applies to the block's matrices.
const char *const row_major_block = R"(layout(std140, row_major) uniform Transform
{
  mat4 projection;
  mat3x4 normal;
};
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = projection * position + normal * position.xyz; }
)";

// One compile of one module for one API and version. When module is from_file, name picks the
// fault file. name also starts the label printed on a failed check.
struct TargetCase {
  const char *name;
  const char *module;  // from_file: faults/<name>.glsl
  Qel::GL::GraphicsApi api;
  Version api_version;
  // The compile's message, empty when it succeeds.
  const char *failure;
};

// Rows are checked independently, so a module appears once for each target it is tried on. The
// expected text is the whole exception message with its lines joined by "\n". Each line is
// prefixed by "module.glsl:" and its line, because the source is registered under that name.
// Repeated lines, such as the two "Integer varyings" lines for GL 2.0, are part of the expected
// text.
const TargetCase target_cases[] = {
    {"integer-varying-flat", from_file, GL, {4, 5}, ""},
    {"integer-varying-flat", from_file, GL, {3, 3}, ""},
    {"integer-varying-flat", from_file, ES, {3, 0}, ""},
    {"integer-varying-old-targets", from_file, GL, {2, 0}, "module.glsl:5: Integer vertex inputs are not supported\nmodule.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", from_file, GL, {2, 1}, "module.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", from_file, ES, {2, 0}, "module.glsl:5: Integer vertex inputs are not supported\nmodule.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", from_file, GL, {3, 0}, ""},
    {"reserved-words", from_file, GL, {4, 5}, "module.glsl:10: Name 'sample' is reserved in the target language\nmodule.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"reserved-words", from_file, GL, {3, 3}, "module.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"reserved-words", from_file, ES, {3, 0}, "module.glsl:10: Name 'sample' is reserved in the target language\nmodule.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"old-target-functions", from_file, GL, {2, 1}, "module.glsl:11: Function textureSize is not supported"},
    {"old-target-functions", from_file, GL, {2, 0}, "module.glsl:11: Function textureSize is not supported\nmodule.glsl:12: Operator << is not supported"},
    {"old-target-functions", from_file, ES, {2, 0}, "module.glsl:11: Function textureSize is not supported\nmodule.glsl:12: Operator << is not supported"},
    {"old-target-functions", from_file, GL, {3, 0}, ""},
    {"old-target-texture-lod", from_file, GL, {2, 1}, "module.glsl:14: Function textureLod is not supported"},
    {"old-target-texture-lod", from_file, ES, {2, 0}, "module.glsl:4: Type sampler2DShadow is not supported\nmodule.glsl:14: Function textureLod is not supported"},
    {"old-target-texture-lod", from_file, GL, {3, 0}, ""},
    {"buffer-block-old-target", from_file, GL, {3, 3}, "module.glsl:2: Storage blocks are not supported"},
    {"buffer-block-old-target", from_file, GL, {4, 3}, ""},
    {"version-above-target", from_file, GL, {3, 3}, "module.glsl:5: Version 4.60 is above the target's 3.30"},
    {"version-above-target", from_file, GL, {4, 5}, "module.glsl:5: Version 4.60 is above the target's 4.50"},
    {"geometry-array-locations", from_file, GL, {4, 5}, ""},
    {"geometry-array-locations", from_file, GL, {3, 3}, ""},
    {"explicit-in-parameter", from_file, GL, {4, 5}, ""},
    {"sample-id-capability", from_file, GL, {4, 5}, ""},
    {"sample-id-capability", from_file, GL, {3, 3}, "module.glsl:7: Variable gl_SampleID is not supported"},
    {"es-uint-precision", from_file, GL, {2, 0}, "module.glsl:3: Type uint is not supported"},
    {"depth-range-early-return", from_file, GL, {4, 5}, ""},
    {"depth-range-early-return", from_file, ES, {3, 0}, ""},
    {"row-major-block", row_major_block, GL, {4, 5}, ""},
    {"row-major-block", row_major_block, GL, {3, 3}, ""},
    {"version-450-for-110", version_450_for_110, GL, {2, 0}, "module.glsl:4: Version 4.50 is above the target's 1.10"},
};

// Uses EXPECT rather than ASSERT, so every row runs and each mismatch is reported with its label,
// for example "reserved-words for GL 3.3".
TEST(TargetLacks, CompilesForTheTargetOrSaysWhatItLacks) {
  for (const TargetCase &c : target_cases) {
    std::string target_name = std::string(c.name) + (c.api == ES ? " for ES " : " for GL ") +
                              std::to_string(c.api_version.major) + "." + std::to_string(c.api_version.minor);
    // The compiler's features come only from the row's API and version, built fresh for each row.
    Compiler compiler(Features::from_api_version(c.api, c.api_version));
    // from_file rows carry a null module, which selects fault_module(c.name); inline rows pass
    // their own text.
    compiler.set_source(c.module ? std::string(c.module) : fault_module(c.name), "module.glsl");
    std::string failure;
    // Only invalid_shader_source is caught and turned into the compared text; any other exception
    // leaves the test body and fails the test.
    try {
      compiler.compile(Compiler::PROGRAM);
    } catch (const invalid_shader_source &error) {
      failure = error.what();
    }
    // An exact comparison, so the order, count and line numbers of the messages all matter. An
    // empty expected text requires the compile to succeed.
    EXPECT_EQ(failure, c.failure) << target_name;
    // A failed compile leaves no stages to check, so the row ends here.
    if (!failure.empty())
      continue;
    // Each stage of a successful compile is validated on its own, at the version and profile its
    // text declares.
    for (const Stage &stage : compiler.get_module()->stages) {
      std::string text = compiler.get_stage_glsl(stage.type);
      // glslang 12.0 knows neither extension; Mesa checks stages that ask for them.
      if (text.find("GL_EXT_gpu_shader4") != std::string::npos ||
          text.find("GL_EXT_texture_array") != std::string::npos)
        continue;
      // A nonzero exit code fails the row and prints the stage name, its whole GLSL and glslang's
      // log.
      GlslangResult result = run_glslang(text, stage.type);
      EXPECT_EQ(result.exit_code, 0) << target_name << " " << Stage::get_stage_name(stage.type) << "\n"
                                     << text << "\n" << result.log;
    }
  }
}

}  // namespace

}  // namespace target_lacks_test
}  // namespace
