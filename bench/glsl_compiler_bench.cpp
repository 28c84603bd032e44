// Compiling a two-stage shader module as the renderer does (mode MODULE, then mode
// PROGRAM from its combined text), beside glslang compiling the two stages' GLSL: as a
// glslangValidator process, and in-process.

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/run_quietly.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/module_cache.h"

extern char **environ;

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

const char module_text[] =
    "#version 450\n"
    "uniform Transform { mat4 projection; mat4 model_view; mat3 normal_matrix; };\n"
    "uniform Light { vec3 light_direction; vec3 light_color; float ambient; };\n"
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
    "float specular(vec3 n, vec3 l, vec3 v) {\n"
    "  vec3 h = normalize(l + v);\n"
    "  return pow(max(dot(n, h), 0.0), 32.0);\n"
    "}\n"
    "void main() {\n"
    "  vec3 n = normalize(world_normal);\n"
    "  vec3 l = normalize(light_direction);\n"
    "  vec3 v = normalize(-eye_position);\n"
    "  float diffuse = max(dot(n, l), 0.0);\n"
    "  vec4 albedo = texture(albedo_map, uv);\n"
    "  vec3 lit = albedo.rgb * (ambient + diffuse * light_color) + specular(n, l, v) * light_color;\n"
    "  frag_color = vec4(lit, albedo.a);\n"
    "}\n";

// What the shader modules compile for: the newest desktop language, no flags.
Features module_features() {
  Features features;
  Features latest = Features::latest(Qel::GL::OPENGL);
  features.target_api = latest.target_api;
  features.glsl_version = latest.glsl_version;
  return features;
}

// What a 4.5 desktop device offers.
Features program_features() {
  return Features::from_api_version(Qel::GL::OPENGL, Qel::GL::Version(4, 5));
}

std::vector<std::string> compile_with_qel() {
  Compiler module(module_features());
  module.set_source(module_text, "lit.glsl");
  module.compile(Compiler::MODULE);
  Compiler program(program_features());
  program.set_source(module.get_combined_glsl(), "<module>");
  program.compile(Compiler::PROGRAM);
  return {program.get_stage_glsl(Stage::VERTEX), program.get_stage_glsl(Stage::FRAGMENT)};
}

const std::vector<std::string> &stage_texts() {
  static const std::vector<std::string> texts = compile_with_qel();
  return texts;
}

void BM_CompileModuleThenProgram_Qel(benchmark::State &state) {
  // The built-in module is parsed once per process, before any shader.
  Qel::GL::SL::get_builtins_module();
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_with_qel());
}
BENCHMARK(BM_CompileModuleThenProgram_Qel);

// The stages' GLSL in files that glslangValidator recognises by their suffix.
std::vector<std::string> write_stage_files() {
  std::string directory = "/tmp/glsl_compiler_bench_XXXXXX";
  if (!mkdtemp(directory.data()))
    return {};
  std::vector<std::string> files = {directory + "/lit.vert", directory + "/lit.frag"};
  for (std::size_t i = 0; i < files.size(); ++i)
    std::ofstream(files[i]) << stage_texts()[i];
  return files;
}

int run_validator(const std::vector<std::string> &files) {
  std::vector<std::string> args = {"glslangValidator", "-l"};
  args.insert(args.end(), files.begin(), files.end());
  return QelBench::run_quietly(args);
}

void BM_CompileStages_glslangValidator(benchmark::State &state) {
  std::vector<std::string> files = write_stage_files();
  if (files.empty() || run_validator(files) != 0) {
    state.SkipWithError("glslangValidator refused the stages or did not run");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(run_validator(files));
  for (const std::string &file : files)
    std::remove(file.c_str());
}
BENCHMARK(BM_CompileStages_glslangValidator);

bool compile_with_glslang(std::string &log) {
  glslang::TShader vertex(EShLangVertex);
  glslang::TShader fragment(EShLangFragment);
  const char *vertex_text = stage_texts()[0].c_str();
  const char *fragment_text = stage_texts()[1].c_str();
  vertex.setStrings(&vertex_text, 1);
  fragment.setStrings(&fragment_text, 1);
  glslang::TProgram program;
  bool ok = vertex.parse(GetDefaultResources(), 100, false, EShMsgDefault) &&
            fragment.parse(GetDefaultResources(), 100, false, EShMsgDefault);
  if (ok) {
    program.addShader(&vertex);
    program.addShader(&fragment);
    ok = program.link(EShMsgDefault);
  }
  if (!ok)
    log = std::string(vertex.getInfoLog()) + fragment.getInfoLog() + program.getInfoLog();
  return ok;
}

void BM_CompileStages_glslang(benchmark::State &state) {
  glslang::InitializeProcess();
  std::string log;
  // The first compile builds glslang's built-in symbol tables, which it keeps for the
  // process as we keep our built-in module.
  if (!compile_with_glslang(log))
    state.SkipWithError(log.c_str());
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_with_glslang(log));
  glslang::FinalizeProcess();
}
BENCHMARK(BM_CompileStages_glslang);

}  // namespace
