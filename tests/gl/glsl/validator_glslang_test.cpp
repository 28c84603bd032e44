// The validators against glslangValidator: what they refuse in plain GLSL, the reference
// refuses too, except where the compiler is stricter on purpose; what they accept, it
// accepts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "validator_case_helpers.h"

namespace {
namespace validator_glslang_test {

namespace {

using QelTest::Peer;

const std::map<std::string, std::string> stage_extensions = {
    {"vertex", "vert"},   {"tess_control", "tesc"}, {"tess_eval", "tese"},
    {"geometry", "geom"}, {"fragment", "frag"},     {"compute", "comp"}};

struct PlainStage {
  std::string suffix;
  std::string text;
};

// Each stage of a source with stage pragmas as a GLSL 4.60 text of its own.
std::vector<PlainStage> plain_stages(const std::string &source) {
  std::vector<PlainStage> stages;
  const std::string pragma = "#pragma QEL stage(";
  for (std::string::size_type start = source.find(pragma); start != std::string::npos;) {
    std::string::size_type name_end = source.find(')', start);
    std::string name = source.substr(start + pragma.size(), name_end - start - pragma.size());
    std::string::size_type body = source.find('\n', name_end) + 1;
    std::string::size_type next = source.find(pragma, body);
    stages.push_back({stage_extensions.at(name),
                      "#version 460\n" + source.substr(body, next == std::string::npos ? next : next - body)});
    start = next;
  }
  return stages;
}

// Each stage of a source as a file of its own, linked together by glslangValidator; its
// report.
std::string glslang_link(const std::string &source) {
  QelTest::ScratchDir dir;
  std::vector<std::string> args = {"glslangValidator", "-l"};
  for (const PlainStage &stage : plain_stages(source)) {
    args.push_back(dir / ("stage." + stage.suffix));
    QelTest::write_bytes(args.back(), stage.text);
  }
  QelTest::ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = args;
  QelTest::ProgramResult result = QelTest::run_program(run);
  return result.out + result.err;
}

// The compile errors of each source's stages, empty where every stage compiled: all of
// them in one glslangValidator process, which compiles each file alone without linking.
// Its start took longer than the checks themselves.
std::vector<std::string> glslang_compile_errors(const std::vector<std::string> &sources) {
  QelTest::ScratchDir dir;
  QelTest::ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = {"glslangValidator"};
  std::map<std::string, std::size_t> source_of_file;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::size_t index = 0;
    for (const PlainStage &stage : plain_stages(sources[i])) {
      run.args.push_back(dir / (std::to_string(i) + "-" + std::to_string(index++) + "." + stage.suffix));
      QelTest::write_bytes(run.args.back(), stage.text);
      source_of_file[run.args.back()] = i;
    }
  }
  const QelTest::ProgramResult result = QelTest::run_program(run);
  // Each file's path on a line of its own, followed by its errors.
  std::vector<std::string> errors(sources.size());
  std::istringstream lines(result.out + result.err);
  std::string *current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (auto named = source_of_file.find(line); named != source_of_file.end())
      current = &errors[named->second];
    else if (current && line.starts_with("ERROR:"))
      *current += line + "\n";
  }
  return errors;
}

bool refused(const std::string &report) {
  return report.find("ERROR") != std::string::npos;
}

TEST(ValidatorsAgainstGlslang, AgreeOnPlainGlsl) {
  std::vector<const QelTest::ValidatorCase *> cases;
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < QelTest::validator_case_count; ++i)
    if (QelTest::validator_cases[i].peer != Peer::NOT_GLSL) {
      cases.push_back(&QelTest::validator_cases[i]);
      sources.push_back(QelTest::validator_cases[i].source);
    }
  const std::vector<std::string> compile_errors = glslang_compile_errors(sources);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A stage that does not compile fails the link as well; only the others are linked.
    std::string report = compile_errors[i].empty() ? glslang_link(sources[i]) : compile_errors[i];
    EXPECT_EQ(refused(report), cases[i]->peer == Peer::REFUSES) << sources[i] << report;
  }
}

// Valid stages in plain GLSL, each feature the validators look at used once.
const char *const valid_sources[] = {
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) in vec3 position;\n"
    "layout(location=1) in vec2 uv;\n"
    "layout(std140, binding=0) uniform Transform { layout(row_major) mat4 model; mat4 view; } transform;\n"
    "out vec2 tex_coord;\n"
    "flat out int instance;\n"
    "const float scale = 2.0;\n"
    "vec4 place(vec3 p) { return transform.view * transform.model * vec4(p * scale, 1.0); }\n"
    "void main() {\n"
    "  tex_coord = uv.st;\n"
    "  instance = gl_InstanceID;\n"
    "  gl_Position = place(position);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "in vec2 tex_coord;\n"
    "flat in int instance;\n"
    "layout(binding=1) uniform sampler2D image;\n"
    "layout(location=0) out vec4 color;\n"
    "float shade(float x) {\n"
    "  if (x < 0.0) return 0.0;\n"
    "  else if (x > 1.0) return 1.0;\n"
    "  return x;\n"
    "}\n"
    "void main() {\n"
    "  vec4 c = texture(image, tex_coord);\n"
    "  for (int i = 0; i < instance; ++i) c.rgb *= 0.5;\n"
    "  color = vec4(c.rgb, shade(c.a));\n"
    "}\n",

    "#pragma QEL stage(vertex)\n"
    "out vec3 normal;\n"
    "void main() { normal = vec3(0.0, 0.0, 1.0); gl_Position = vec4(0.0); }\n"
    "#pragma QEL stage(geometry)\n"
    "layout(triangles) in;\n"
    "layout(triangle_strip, max_vertices=3) out;\n"
    "in vec3 normal[];\n"
    "out vec3 face_normal;\n"
    "void main() {\n"
    "  for (int i = 0; i < 3; ++i) {\n"
    "    face_normal = normal[i];\n"
    "    gl_Position = gl_in[i].gl_Position;\n"
    "    EmitVertex();\n"
    "  }\n"
    "  EndPrimitive();\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "in vec3 face_normal;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(face_normal * 0.5 + 0.5, 1.0); }\n",

    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(0.0); }\n"
    "#pragma QEL stage(tess_control)\n"
    "layout(vertices=3) out;\n"
    "patch out float weight;\n"
    "void main() {\n"
    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "  gl_TessLevelOuter[0] = 1.0;\n"
    "  gl_TessLevelInner[0] = 1.0;\n"
    "  weight = 0.5;\n"
    "}\n"
    "#pragma QEL stage(tess_eval)\n"
    "layout(triangles, cw, fractional_odd_spacing) in;\n"
    "patch in float weight;\n"
    "void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x * weight; }\n",

    "#pragma QEL stage(compute)\n"
    "layout(local_size_x=8, local_size_y=8) in;\n"
    "layout(std430, binding=0) buffer Values { uint count; float values[]; } data;\n"
    "layout(rgba8, binding=0) uniform image2D target;\n"
    "void main() {\n"
    "  uint i = gl_LocalInvocationIndex;\n"
    "  float value = i < data.count ? data.values[i] : 0.0;\n"
    "  imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(value));\n"
    "}\n",

    // A majority on the block for its matrices, which one member overrides.
    "#pragma QEL stage(vertex)\n"
    "layout(std140, row_major, binding=0) uniform Camera { mat4 view; layout(column_major) mat4 model; } camera;\n"
    "layout(std430, column_major, binding=1) buffer Bones { mat3x4 bones[]; } skin;\n"
    "void main() { gl_Position = camera.view * camera.model * vec4(skin.bones[0][0].xyz, 1.0); }\n",

    // Parameters written with their direction in stages that have inputs.
    "#pragma QEL stage(vertex)\n"
    "out float depth;\n"
    "void main() { depth = 0.5; gl_Position = vec4(0.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "in float depth;\n"
    "out vec4 color;\n"
    "float ramp(in float a, inout float b) { b = a * 2.0; return a + b; }\n"
    "void main() { float b; color = vec4(ramp(depth, b), b, 0.0, 1.0); }\n",
};

TEST(ValidatorsAgainstGlslang, AcceptWhatGlslangAccepts) {
  for (const char *source : valid_sources) {
    EXPECT_EQ(QelTest::diagnose(source), "") << source;
    std::string report = glslang_link(source);
    EXPECT_FALSE(refused(report)) << source << report;
  }
}

}  // namespace

}  // namespace validator_glslang_test
}  // namespace
