// Shader modules through the compiler as the renderer takes them: mode MODULE for the
// module's combined text, then mode PROGRAM from that text for the device. Every stage
// must pass glslangValidator and the stages must link in the driver.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "gl/resources/resources.h"
#include "datafile/builtin_source.h"
#include "strings/utils.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "tests/support/text_pattern.h"

namespace {
namespace shader_compiler_test {

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

// Source name and text of one module; the name labels the compile and the SCOPED_TRACE of its
// failures.
struct Fixture {
  const char *name;
  const char *text;
};

// Imported by the fixtures below as "shader_compiler_test_lighting".
const char lighting_module[] =
    "uniform Light { vec3 light_direction; vec3 light_color; float ambient; };\n"
    "float diffuse(vec3 n) { return max(dot(n, normalize(light_direction)), 0.0); }\n"
    "float specular(vec3 n, vec3 v) {\n"
    "  vec3 h = normalize(normalize(light_direction) + v);\n"
    "  return pow(max(dot(n, h), 0.0), 32.0);\n"
    "}\n";

// Three modules. lit covers an import plus uniform blocks and a sampler, flat covers a
// specialization constant whose id is left to the compiler, and points covers a geometry stage
// between vertex and fragment. Each goes through check_module with use_tint set to 0.
const Fixture fixtures[] = {
    {"lit.glsl",
     "#version 450\n"
     "import shader_compiler_test_lighting;\n"
     "uniform Transform { mat4 projection; mat4 model_view; mat3 normal_matrix; };\n"
     "uniform sampler2D albedo_map;\n"
     "#pragma QEL stage(vertex)\n"
     "layout(location = 0) in vec3 position;\n"
     "layout(location = 1) in vec3 normal;\n"
     "layout(location = 2) in vec2 texcoord;\n"
     "out vec3 world_normal;\n"
     "out vec2 uv;\n"
     "out vec3 eye_position;\n"
     "void main() {\n"
     "  vec4 eye = model_view * vec4(position, 1.0);\n"
     "  eye_position = eye.xyz;\n"
     "  world_normal = normalize(normal_matrix * normal);\n"
     "  uv = texcoord;\n"
     "  gl_Position = projection * eye;\n"
     "}\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 frag_color;\n"
     "void main() {\n"
     "  vec3 n = normalize(world_normal);\n"
     "  vec4 albedo = texture(albedo_map, uv);\n"
     "  vec3 lit = albedo.rgb * (ambient + diffuse(n) * light_color);\n"
     "  frag_color = vec4(lit + specular(n, normalize(-eye_position)) * light_color, albedo.a);\n"
     "}\n"},
    {"flat.glsl",
     "#version 450\n"
     "uniform mat4 projection;\n"
     "uniform vec4 tint;\n"
     "#pragma QEL stage(vertex)\n"
     "layout(location = 0) in vec2 corner;\n"
     "void main() { gl_Position = projection * vec4(corner, 0.0, 1.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(constant_id = auto) const bool use_tint = true;\n"
     "out vec4 color;\n"
     "void main() {\n"
     "  color = vec4(1.0);\n"
     "  if (use_tint)\n"
     "    color *= tint;\n"
     "}\n"},
    {"points.glsl",
     "#version 450\n"
     "#pragma QEL stage(vertex)\n"
     "layout(location = 0) in vec3 position;\n"
     "void main() { gl_Position = vec4(position, 1.0); }\n"
     "#pragma QEL stage(geometry)\n"
     "layout(points) in;\n"
     "layout(triangle_strip, max_vertices = 3) out;\n"
     "out vec2 corner;\n"
     "void main() {\n"
     "  for (int i = 0; i < 3; ++i) {\n"
     "    corner = vec2(float(i & 1), float(i >> 1));\n"
     "    gl_Position = gl_in[0].gl_Position + vec4(corner * 0.1, 0.0, 0.0);\n"
     "    EmitVertex();\n"
     "  }\n"
     "  EndPrimitive();\n"
     "}\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "void main() { color = vec4(corner, 0.0, 1.0); }\n"},
};

// What a shader module compiles for: the newest desktop language without any optional
// feature, with the device's binding ranges.
Features module_features(const Features &device) {
  // Only the target API and the language version come from the newest features, and every other
  // member keeps Features' default. The three binding ranges are copied from the device, so
  // numbers given in the combined text fit the device it is compiled for next.
  Features latest = Features::latest(Qel::GL::OPENGL);
  Features features;
  features.target_api = latest.target_api;
  features.glsl_version = latest.glsl_version;
  features.constant_id_range = device.constant_id_range;
  features.uniform_binding_range = device.uniform_binding_range;
  features.texture_binding_range = device.texture_binding_range;
  return features;
}

const char *file_suffix(Stage::Type type) {
  // Indexed by the numeric Stage::Type value, so the order must follow the enum, with an empty
  // entry at 0; glslangValidator takes a file's stage from these extensions.
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

GLenum gl_stage(Stage::Type type) {
  // Same indexing as file_suffix, entry for entry; index 0 has no stage and gives 0.
  static const GLenum stages[] = {0,
                                  GL_VERTEX_SHADER,
                                  GL_TESS_CONTROL_SHADER,
                                  GL_TESS_EVALUATION_SHADER,
                                  GL_GEOMETRY_SHADER,
                                  GL_FRAGMENT_SHADER,
                                  GL_COMPUTE_SHADER};
  return stages[type];
}

template <typename Function>
Function gl_function(const char *name) {
  // Looks up the driver entry point by name and casts it to the pointer type the caller names;
  // that type must match the name.
  return reinterpret_cast<Function>(Qel::GL::get_proc_address(name));
}

// Compiles and links the stages in the driver: "" when they link, else the logs.
std::string link_in_driver(const std::vector<std::pair<Stage::Type, std::string>> &stages) {
  // The entry points are fetched by name here and used only within this function.
  auto create_shader = gl_function<PFNGLCREATESHADERPROC>("glCreateShader");
  auto shader_source = gl_function<PFNGLSHADERSOURCEPROC>("glShaderSource");
  auto compile_shader = gl_function<PFNGLCOMPILESHADERPROC>("glCompileShader");
  auto get_shader_info_log = gl_function<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
  auto delete_shader = gl_function<PFNGLDELETESHADERPROC>("glDeleteShader");
  auto create_program = gl_function<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
  auto attach_shader = gl_function<PFNGLATTACHSHADERPROC>("glAttachShader");
  auto link_program = gl_function<PFNGLLINKPROGRAMPROC>("glLinkProgram");
  auto get_programiv = gl_function<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
  auto get_program_info_log = gl_function<PFNGLGETPROGRAMINFOLOGPROC>("glGetProgramInfoLog");
  auto delete_program = gl_function<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");

  // One buffer serves every log. It is emptied before each query, so a query that writes nothing
  // leaves no stale text.
  char log[4096];
  std::string logs;
  GLuint program = create_program();
  for (const auto &[type, text] : stages) {
    GLuint shader = create_shader(gl_stage(type));
    const char *source = text.c_str();
    shader_source(shader, 1, &source, nullptr);
    compile_shader(shader);
    log[0] = 0;
    get_shader_info_log(shader, sizeof(log), nullptr, log);
    // Compile logs of all stages are kept, warnings included, but they come back only when the
    // link fails.
    logs += log;
    attach_shader(program, shader);
    // Deleting right after attaching only marks the shader; the driver frees it with the program.
    delete_shader(shader);
  }
  link_program(program);
  GLint linked = GL_FALSE;
  get_programiv(program, GL_LINK_STATUS, &linked);
  log[0] = 0;
  get_program_info_log(program, sizeof(log), nullptr, log);
  delete_program(program);
  // If linking fails, for example because the stages' interfaces do not match, the result is every
  // compile log followed by the program log. A successful link returns "" even when compile logs
  // held warnings.
  return linked ? "" : logs + log;
}

class ShaderCompiler : public QelTest::GLTest {
protected:
  void SetUp() override {
    // The base set-up runs first. The lighting module is then added to the built-in files before
    // any test compiles, so the lit fixture's import finds it.
    GLTest::SetUp();
    Qel::GL::Resources::get_builtins().add_file("shader_compiler_test_lighting.glsl", lighting_module);
  }
};

// The names of the specialization constants a combined text declares.
std::vector<std::string> specialization_constants(const std::string &combined) {
  // Matches only numeric ids written without spaces, as in the combined text, and only bool
  // constants; group 1 is the constant's name. The fixtures' "constant_id = auto" form does not
  // match.
  static const QelTest::TextPattern declaration(R"(layout\(constant_id=\d+\) const bool (\w+))");
  std::vector<std::string> names;
  for (const QelTest::TextPattern::Groups &found : declaration.find_all(combined))
    names.push_back(found[1]);
  return names;
}

void load_builtin(Compiler &compiler, const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> text(Qel::GL::Resources::get_builtins().open(name));
  // On a missing file this records a failure and returns from the helper before the null stream is
  // read.
  ASSERT_TRUE(text) << name;
  compiler.load_source(*text, name);
}

// Compiles a module as the renderer does and checks every stage with glslangValidator and
// the driver. The combined text must compile again to itself.
void check_module(Compiler &module, const std::map<std::string, std::int32_t> &values,
                  const QelTest::ScratchDir &scratch) {
  const Features &device = QelTest::gl_device().get_info().glsl_features;
  // The rest of the check works on the text this MODULE compile combines.
  module.compile(Compiler::MODULE);
  std::string combined = module.get_combined_glsl();

  // Compiling the combined text again with the same features must give back the same text, so a
  // second module pass changes nothing.
  Compiler again(module_features(device));
  again.set_source(combined, "<module>");
  again.compile(Compiler::MODULE);
  EXPECT_EQ(again.get_combined_glsl(), combined);

  // The device's own features, with the given specialization values, produce one GLSL text per
  // stage.
  Compiler program(device);
  program.set_source(combined, "<module>");
  program.specialize(values);
  program.compile(Compiler::PROGRAM);
  std::vector<std::pair<Stage::Type, std::string>> stages;
  QelTest::ProgramRun validator;
  validator.program = "/usr/bin/glslangValidator";
  // -l links all stage files named after the config file. mesa.conf holds resource limits that the
  // test wrote from the device's texture binding range.
  validator.args = {"glslangValidator", "-l", scratch / "mesa.conf"};
  for (Stage::Type type : program.get_stages()) {
    stages.emplace_back(type, program.get_stage_glsl(type));
    // Each stage goes to stage.<suffix>, e.g. stage.frag, so glslangValidator knows its stage from
    // the name; the path is pushed as an argument and then written.
    validator.args.push_back(scratch / (std::string("stage.") + file_suffix(type)));
    QelTest::write_bytes(validator.args.back(), stages.back().second);
  }
  // The PROGRAM compile must keep every stage the module had.
  EXPECT_EQ(stages.size(), module.get_stages().size());
  QelTest::ProgramResult checked = QelTest::run_program(validator);
  // On failure the validator's output, its errors and the combined text are printed.
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err << combined;
  EXPECT_EQ(link_in_driver(stages), "") << combined;
}

TEST_F(ShaderCompiler, CompilesModulesForTheDevice) {
  const Features &device = QelTest::gl_device().get_info().glsl_features;
  QelTest::ScratchDir scratch;
  // The config is written once and shared by every fixture in this test.
  QelTest::write_bytes(scratch / "mesa.conf", QelTest::glslang_config(device.texture_binding_range));
  for (const Fixture &fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    // A fresh compiler per fixture, so nothing from one fixture reaches the next.
    Compiler module(module_features(device));
    module.set_source(fixture.text, fixture.name);
    // As the back end does, with a value for every specialization constant.
    check_module(module, {{"use_tint", 0}}, scratch);
  }
}

// The material modules of the built-in library, with every feature off and every one on.
TEST_F(ShaderCompiler, CompilesTheBuiltinMaterialModules) {
  const Features &device = QelTest::gl_device().get_info().glsl_features;
  QelTest::ScratchDir scratch;
  QelTest::write_bytes(scratch / "mesa.conf", QelTest::glslang_config(device.texture_binding_range));
  for (const char *name : {"unlit.glsl", "phong.glsl"}) {
    for (std::int32_t value : {0, 1}) {
      SCOPED_TRACE(std::string(name) + (value ? " with every feature" : " without features"));
      // The probe is compiled only to read which specialization constants its combined text
      // declares.
      Compiler probe(module_features(device));
      load_builtin(probe, name);
      probe.compile(Compiler::MODULE);
      std::map<std::string, std::int32_t> values;
      // Every constant gets the same value: 0 for all features off, 1 for all on.
      for (const std::string &constant : specialization_constants(probe.get_combined_glsl()))
        values[constant] = value;
      // Without any constant the two passes would check the same program.
      EXPECT_FALSE(values.empty());
      // check_module runs the MODULE compile itself, so it gets a compiler that has only loaded
      // the source, as in the fixture test.
      Compiler module(module_features(device));
      load_builtin(module, name);
      check_module(module, values, scratch);
    }
  }
}

}  // namespace

}  // namespace shader_compiler_test
}  // namespace
