// Compiling a two-stage shader module as the renderer does (mode MODULE, then mode
// PROGRAM from its combined text), beside glslang compiling the two stages' GLSL: as a
// glslangValidator process, and in-process.

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <string>
#include <vector>

#include "bench/support/glslang_validator.h"
#include "bench/support/lit_shader.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/module_cache.h"

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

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

std::vector<std::string> compile_program(const std::string &combined_glsl) {
  Compiler program(program_features());
  program.set_source(combined_glsl, "<module>");
  program.compile(Compiler::PROGRAM);
  return {program.get_stage_glsl(Stage::VERTEX), program.get_stage_glsl(Stage::FRAGMENT)};
}

std::string compile_module() {
  Compiler module(module_features());
  module.set_source(QelBench::LitShader().module(), "lit.glsl");
  module.compile(Compiler::MODULE);
  return module.get_combined_glsl();
}

std::vector<std::string> compile_with_qel() {
  return compile_program(compile_module());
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

// The PROGRAM compile alone, with every optimisation pass, as a program's build runs it.
void BM_CompileProgram_Qel(benchmark::State &state) {
  const std::string combined_glsl = compile_module();
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_program(combined_glsl));
}
BENCHMARK(BM_CompileProgram_Qel);

void BM_CompileStages_glslangValidator(benchmark::State &state) {
  QelBench::StageFiles files({{"lit.vert", stage_texts()[0]}, {"lit.frag", stage_texts()[1]}});
  if (!files.ok())
    return state.SkipWithError("no temporary directory");
  QelBench::time_glslang_validator(state, {"-l", files.path(0), files.path(1)});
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
