// Compiling a two-stage shader module to SPIR-V and taking its words, beside glslang
// making SPIR-V of the same stages: as a glslangValidator -G process, and in-process.

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstdio>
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

#define SHARED_DECLARATIONS                                                                         \
  "layout(std140, binding = 0) uniform Transform { mat4 projection; mat4 model_view; mat3 normal_matrix; };\n" \
  "layout(std140, binding = 1) uniform Light { vec3 light_direction; vec3 light_color; float ambient; };\n"    \
  "layout(binding = 0) uniform sampler2D albedo_map;\n"

#define VERTEX_STAGE                                        \
  "layout(location = 0) in vec3 position;\n"                \
  "layout(location = 1) in vec3 normal;\n"                  \
  "layout(location = 2) in vec2 texcoord;\n"                \
  "layout(location = 0) out vec3 world_normal;\n"           \
  "layout(location = 1) out vec2 uv;\n"                     \
  "layout(location = 2) out vec3 eye_position;\n"           \
  "void main() {\n"                                         \
  "  vec4 eye = model_view * vec4(position, 1.0);\n"        \
  "  eye_position = eye.xyz;\n"                             \
  "  world_normal = normalize(normal_matrix * normal);\n"   \
  "  uv = texcoord;\n"                                      \
  "  gl_Position = projection * eye;\n"                     \
  "}\n"

#define FRAGMENT_STAGE                                                                          \
  "layout(location = 0) in vec3 world_normal;\n"                                                \
  "layout(location = 1) in vec2 uv;\n"                                                          \
  "layout(location = 2) in vec3 eye_position;\n"                                                \
  "layout(location = 0) out vec4 frag_color;\n"                                                 \
  "float specular(vec3 n, vec3 l, vec3 v) {\n"                                                  \
  "  vec3 h = normalize(l + v);\n"                                                              \
  "  return pow(max(dot(n, h), 0.0), 32.0);\n"                                                  \
  "}\n"                                                                                         \
  "void main() {\n"                                                                             \
  "  vec3 n = normalize(world_normal);\n"                                                       \
  "  vec3 l = normalize(light_direction);\n"                                                    \
  "  vec3 v = normalize(-eye_position);\n"                                                      \
  "  float diffuse = max(dot(n, l), 0.0);\n"                                                    \
  "  vec4 albedo = texture(albedo_map, uv);\n"                                                  \
  "  vec3 lit = albedo.rgb * (ambient + diffuse * light_color) + specular(n, l, v) * light_color;\n" \
  "  frag_color = vec4(lit, albedo.a);\n"                                                       \
  "}\n"

const char module_text[] = "#version 450\n" SHARED_DECLARATIONS "#pragma QEL stage(vertex)\n" VERTEX_STAGE
                           "#pragma QEL stage(fragment)\n" FRAGMENT_STAGE;
const char vertex_text[] = "#version 450\n" SHARED_DECLARATIONS VERTEX_STAGE;
const char fragment_text[] = "#version 450\n" SHARED_DECLARATIONS FRAGMENT_STAGE;

std::vector<std::uint32_t> compile_with_qel() {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(module_text, "lit.glsl");
  compiler.compile(Compiler::SPIRV);
  return compiler.get_combined_spirv();
}

void BM_CompileSpirV_Qel(benchmark::State &state) {
  // The built-in module is parsed once per process, before any shader.
  Qel::GL::SL::get_builtins_module();
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_with_qel());
}
BENCHMARK(BM_CompileSpirV_Qel);

std::vector<std::string> write_stage_files() {
  std::string directory = "/tmp/spirv_bench_XXXXXX";
  if (!mkdtemp(directory.data()))
    return {};
  std::vector<std::string> files = {directory + "/lit.vert", directory + "/lit.frag", directory + "/lit.spv"};
  std::ofstream(files[0]) << vertex_text;
  std::ofstream(files[1]) << fragment_text;
  return files;
}

int run_validator(const std::vector<std::string> &files) {
  std::vector<std::string> args = {"glslangValidator", "-G", "-l", "-o", files[2], files[0], files[1]};
  return QelBench::run_quietly(args);
}

void BM_CompileSpirV_glslangValidator(benchmark::State &state) {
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
BENCHMARK(BM_CompileSpirV_glslangValidator);

bool compile_with_glslang(std::vector<unsigned> &words, std::string &log) {
  glslang::TShader vertex(EShLangVertex);
  glslang::TShader fragment(EShLangFragment);
  const char *texts[] = {vertex_text, fragment_text};
  vertex.setStrings(&texts[0], 1);
  fragment.setStrings(&texts[1], 1);
  for (glslang::TShader *shader : {&vertex, &fragment}) {
    shader->setEnvInput(glslang::EShSourceGlsl, shader == &vertex ? EShLangVertex : EShLangFragment,
                        glslang::EShClientOpenGL, 100);
    shader->setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
  }
  auto messages = static_cast<EShMessages>(EShMsgSpvRules);
  glslang::TProgram program;
  bool ok = vertex.parse(GetDefaultResources(), 100, false, messages) &&
            fragment.parse(GetDefaultResources(), 100, false, messages);
  if (ok) {
    program.addShader(&vertex);
    program.addShader(&fragment);
    ok = program.link(messages);
  }
  if (!ok) {
    log = std::string(vertex.getInfoLog()) + fragment.getInfoLog() + program.getInfoLog();
    return false;
  }
  // One module per stage: glslang makes no combined module.
  words.clear();
  for (EShLanguage stage : {EShLangVertex, EShLangFragment}) {
    std::vector<unsigned> stage_words;
    glslang::GlslangToSpv(*program.getIntermediate(stage), stage_words);
    words.insert(words.end(), stage_words.begin(), stage_words.end());
  }
  return true;
}

void BM_CompileSpirV_glslang(benchmark::State &state) {
  glslang::InitializeProcess();
  std::string log;
  std::vector<unsigned> words;
  // The first compile builds glslang's built-in symbol tables, which it keeps for the
  // process as we keep our built-in module.
  if (!compile_with_glslang(words, log))
    state.SkipWithError(log.c_str());
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_with_glslang(words, log));
  glslang::FinalizeProcess();
}
BENCHMARK(BM_CompileSpirV_glslang);

}  // namespace
