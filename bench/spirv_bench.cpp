// Compiling a two-stage shader module to SPIR-V and taking its words, beside glslang
// making SPIR-V of the same stages: as a glslangValidator -G process, and in-process.

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <string>
#include <vector>

#include "bench/support/glslang_validator.h"
#include "bench/support/lit_shader.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/module_cache.h"

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;

QelBench::LitShader lit_shader() {
  QelBench::LitShader shader;
  shader.explicit_layout = true;
  return shader;
}

std::vector<std::uint32_t> compile_with_qel() {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(lit_shader().module(), "lit.glsl");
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

void BM_CompileSpirV_glslangValidator(benchmark::State &state) {
  QelBench::StageFiles files(
      {{"lit.vert", lit_shader().vertex_text()}, {"lit.frag", lit_shader().fragment_text()}, {"lit.spv", ""}});
  if (!files.ok())
    return state.SkipWithError("no temporary directory");
  QelBench::time_glslang_validator(state, {"-G", "-l", "-o", files.path(2), files.path(0), files.path(1)});
}
BENCHMARK(BM_CompileSpirV_glslangValidator);

bool compile_with_glslang(std::vector<unsigned> &words, std::string &log) {
  glslang::TShader vertex(EShLangVertex);
  glslang::TShader fragment(EShLangFragment);
  const std::string vertex_text = lit_shader().vertex_text();
  const std::string fragment_text = lit_shader().fragment_text();
  const char *texts[] = {vertex_text.c_str(), fragment_text.c_str()};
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
