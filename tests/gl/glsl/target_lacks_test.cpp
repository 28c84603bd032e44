// Modules written outside the project on which the compiler wrote GLSL that its target
// refused: for each target the module either compiles to stages that glslangValidator
// accepts at the version and profile they ask for, or the compile fails with located
// errors naming what the target lacks.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;
const char *const integer_varying_flat = R"(// int varyings without flat: output refused at 4.50, 3.30 and ES 3.00 ("must be qualified as flat").
uniform float u;
#pragma QEL stage(vertex)
in vec4 position;
in int id;
out int vid;
void main() { gl_Position = position; vid = id; }
#pragma QEL stage(fragment)
in int vid;
out vec4 color;
void main()
{
  color = vec4(float(vid));
}
)";
const char *const integer_varying_old_targets = R"(// Generated integer varyings at 1.10/1.20 are written "flat varying int" (syntax error); at ES 1.00 integer varyings are emitted though unsupported.
uniform float u;
#pragma QEL stage(vertex)
in vec4 position;
in int id;
out int vid;
void main() { gl_Position = position; vid = id*2; }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  color = vec4(float(vid));
}
)";
const char *const reserved_words = R"(// Locals named sample, input, filter, half are emitted; glslangValidator refuses the output at every target.
uniform float u;
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = position; }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  float sample = sin(u);
  float input = cos(u);
  float filter = sample * input;
  float half = filter + sample;
  color = vec4(sample, input, filter, half);
}
)";
const char *const old_target_functions = R"(// At 1.20 and ES 1.00 textureSize becomes texture2DSize, which does not exist; no diagnostic.
uniform sampler2D tex;
uniform int k;
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = position; }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  ivec2 s = textureSize(tex, 0);
  int b = k << 2;
  color = vec4(float(s.x + b));
}
)";
const char *const old_target_texture_lod = R"(// At 1.20 textureLod in a fragment stage becomes texture2DLod without GL_ARB_shader_texture_lod; at ES 1.00 sampler2DShadow is emitted.
uniform sampler2D tex;
uniform samplerCube cube;
uniform sampler2DShadow sh;
#pragma QEL stage(vertex)
in vec4 position;
out vec2 uv;
void main() { gl_Position = position; uv = position.xy; }
#pragma QEL stage(fragment)
in vec2 uv;
out vec4 color;
void main()
{
  vec4 a = textureLod(tex, uv, 2.0);
  vec4 b = texture(cube, vec3(uv, 1.0));
  float c = texture(sh, vec3(uv, 0.5));
  color = a + b + vec4(c);
}
)";
const char *const buffer_block_old_target = R"(// Target 3.30: the storage block is flattened into "buffer float c[4];", refused by glslangValidator. Expected: a diagnostic that the target has no storage buffers.
layout(std430) buffer B { float c[4]; };
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = position; }
#pragma QEL stage(fragment)
out vec4 o;
void main() { o = vec4(c[1]); }
)";
const char *const version_above_target = R"(// Source #version 460, target 3.30: the output keeps #version 460 with no diagnostic; "#version 450" with target 2.0 gives #version 450 with gl_FragColor.
#pragma QEL stage(vertex)
#version 460
in vec4 position;
void main() { gl_Position = position; }
)";
const char *const geometry_array_locations = R"(// Refused with "Overlapping location 1": the per-vertex array dimension of geometry inputs is counted as 3 locations. Valid GLSL, and the form the compiler itself writes.
#pragma QEL stage(vertex)
in vec4 position;
layout(location=0) out vec4 a;
layout(location=1) out vec2 b;
void main() { gl_Position = position; a = position; b = position.xy; }
#pragma QEL stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
layout(location=0) in vec4 a[3];
layout(location=1) in vec2 b[3];
out vec4 c;
void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; c = a[i] + vec4(b[i], 0.0, 0.0); EmitVertex(); } }
#pragma QEL stage(fragment)
in vec4 c;
out vec4 o;
void main() { o = c; }
)";
const char *const explicit_in_parameter = R"(// Refused in a fragment stage: "Use of unlinked input variable 'a'"; an explicit in on a parameter is a parameter, not a stage input.
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
float f(in float a) { return a * 2.0; }
void main() { color = vec4(f(gl_FragCoord.x)); }
)";
const char *const sample_id_capability = R"(// SPIR-V: BuiltIn SampleId without the SampleRateShading capability (gl_Layer / gl_PrimitiveID in a fragment stage: without Geometry); spirv-val refuses. GLSL 4.50 output says #version 330 and glslangValidator asks for GL_ARB_sample_shading.
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = position; }
#pragma QEL stage(fragment)
out vec4 o;
void main() { o = vec4(float(gl_SampleID)); }
)";
const char *const es_uint_precision = R"(// ES 3.00 output has "precision mediump uint;", refused by glslangValidator ("cannot apply precision statement to this type"); at 1.10 uint appears.
uniform int i;
uniform uint w;
uniform float f;
#pragma QEL stage(vertex)
in vec4 position;
void main() { gl_Position = position; }
#pragma QEL stage(fragment)
out vec4 color;
float sq(float x) { return x * x; }
void main()
{
  float a = f + i;
  uint b = w + i;
  vec3 v = vec3(1, 2, 3) * i;
  float c = sq(i);
  int s = i;
  s += 2;
  float d = pow(f, 2);
  color = vec4(a + float(b) + c + d, v.xy, float(s));
}
)";
const char *const depth_range_early_return = R"(// The depth-range conversion is appended at the end of main only; the early return skips it.
uniform float u;
#pragma QEL stage(vertex)
in vec4 position;
void main()
{
  gl_Position = position;
  if (u > 0.5)
    return;
  gl_Position.y = -gl_Position.y;
}
#pragma QEL stage(fragment)
out vec4 color;
void main() { color = vec4(1.0); }
)";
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

struct TargetCase {
  const char *name;
  const char *module;
  Qel::GL::GraphicsApi api;
  Version api_version;
  // The compile's message, empty when it succeeds.
  const char *failure;
};

const TargetCase target_cases[] = {
    {"integer-varying-flat", integer_varying_flat, GL, {4, 5}, ""},
    {"integer-varying-flat", integer_varying_flat, GL, {3, 3}, ""},
    {"integer-varying-flat", integer_varying_flat, ES, {3, 0}, ""},
    {"integer-varying-old-targets", integer_varying_old_targets, GL, {2, 0}, "module.glsl:5: Integer vertex inputs are not supported\nmodule.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", integer_varying_old_targets, GL, {2, 1}, "module.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", integer_varying_old_targets, ES, {2, 0}, "module.glsl:5: Integer vertex inputs are not supported\nmodule.glsl:6: Integer varyings are not supported\nmodule.glsl:6: Integer varyings are not supported"},
    {"integer-varying-old-targets", integer_varying_old_targets, GL, {3, 0}, ""},
    {"reserved-words", reserved_words, GL, {4, 5}, "module.glsl:10: Name 'sample' is reserved in the target language\nmodule.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"reserved-words", reserved_words, GL, {3, 3}, "module.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"reserved-words", reserved_words, ES, {3, 0}, "module.glsl:10: Name 'sample' is reserved in the target language\nmodule.glsl:11: Name 'input' is reserved in the target language\nmodule.glsl:12: Name 'filter' is reserved in the target language\nmodule.glsl:13: Name 'half' is reserved in the target language"},
    {"old-target-functions", old_target_functions, GL, {2, 1}, "module.glsl:11: Function textureSize is not supported"},
    {"old-target-functions", old_target_functions, GL, {2, 0}, "module.glsl:11: Function textureSize is not supported\nmodule.glsl:12: Operator << is not supported"},
    {"old-target-functions", old_target_functions, ES, {2, 0}, "module.glsl:11: Function textureSize is not supported\nmodule.glsl:12: Operator << is not supported"},
    {"old-target-functions", old_target_functions, GL, {3, 0}, ""},
    {"old-target-texture-lod", old_target_texture_lod, GL, {2, 1}, "module.glsl:14: Function textureLod is not supported"},
    {"old-target-texture-lod", old_target_texture_lod, ES, {2, 0}, "module.glsl:4: Type sampler2DShadow is not supported\nmodule.glsl:14: Function textureLod is not supported"},
    {"old-target-texture-lod", old_target_texture_lod, GL, {3, 0}, ""},
    {"buffer-block-old-target", buffer_block_old_target, GL, {3, 3}, "module.glsl:2: Storage blocks are not supported"},
    {"buffer-block-old-target", buffer_block_old_target, GL, {4, 3}, ""},
    {"version-above-target", version_above_target, GL, {3, 3}, "module.glsl:5: Version 4.60 is above the target's 3.30"},
    {"version-above-target", version_above_target, GL, {4, 5}, "module.glsl:5: Version 4.60 is above the target's 4.50"},
    {"geometry-array-locations", geometry_array_locations, GL, {4, 5}, ""},
    {"geometry-array-locations", geometry_array_locations, GL, {3, 3}, ""},
    {"explicit-in-parameter", explicit_in_parameter, GL, {4, 5}, ""},
    {"sample-id-capability", sample_id_capability, GL, {4, 5}, ""},
    {"sample-id-capability", sample_id_capability, GL, {3, 3}, "module.glsl:7: Variable gl_SampleID is not supported"},
    {"es-uint-precision", es_uint_precision, GL, {2, 0}, "module.glsl:3: Type uint is not supported"},
    {"depth-range-early-return", depth_range_early_return, GL, {4, 5}, ""},
    {"depth-range-early-return", depth_range_early_return, ES, {3, 0}, ""},
    {"row-major-block", row_major_block, GL, {4, 5}, ""},
    {"row-major-block", row_major_block, GL, {3, 3}, ""},
    {"version-450-for-110", version_450_for_110, GL, {2, 0}, "module.glsl:4: Version 4.50 is above the target's 1.10"},
};

TEST(TargetLacks, CompilesForTheTargetOrSaysWhatItLacks) {
  for (const TargetCase &c : target_cases) {
    std::string target_name = std::string(c.name) + (c.api == ES ? " for ES " : " for GL ") +
                              std::to_string(c.api_version.major) + "." + std::to_string(c.api_version.minor);
    Compiler compiler(Features::from_api_version(c.api, c.api_version));
    compiler.set_source(c.module, "module.glsl");
    std::string failure;
    try {
      compiler.compile(Compiler::PROGRAM);
    } catch (const invalid_shader_source &error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, c.failure) << target_name;
    if (!failure.empty())
      continue;
    for (const Stage &stage : compiler.get_module()->stages) {
      std::string text = compiler.get_stage_glsl(stage.type);
      // glslang 12.0 knows neither extension; Mesa checks stages that ask for them.
      if (text.find("GL_EXT_gpu_shader4") != std::string::npos ||
          text.find("GL_EXT_texture_array") != std::string::npos)
        continue;
      GlslangResult result = run_glslang(text, stage.type);
      EXPECT_EQ(result.exit_code, 0) << target_name << " " << Stage::get_stage_name(stage.type) << "\n"
                                     << text << "\n" << result.log;
    }
  }
}

}  // namespace
