// The renderer's built-in material and effect modules compiled for a 4.5 desktop device
// as a program's build compiles them, each module beside a glslangValidator process
// checking the same stage texts, and the whole library in one go.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/glslang_validator.h"
#include "datafile/builtin_source.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/module_cache.h"
#include "gl/resources/resources.h"
#include "io/base.h"

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

// The modules with a main function: the materials' and the effects'.
const char *const modules[] = {"phong.glsl",
                               "pbr_material.glsl",
                               "unlit.glsl",
                               "splat.glsl",
                               "occluder.glsl",
                               "occluder_thsm.glsl",
                               "_pbr_fresnel_lookup.glsl",
                               "_envmap_irradiance.glsl",
                               "_envmap_specular.glsl",
                               "_sky_transmittance.glsl",
                               "_sky_distant.glsl",
                               "_sky_backdrop.glsl",
                               "_colorcurve.glsl",
                               "_bloom_blur.glsl",
                               "_bloom_combine.glsl",
                               "_ambientocclusion_occlude.glsl",
                               "_ambientocclusion_combine.glsl",
                               "cubemap_effect.glsl",
                               "flat_effect.glsl"};
// The number of entries in modules, used for the DenseRange arguments and the library loop.
constexpr int module_count = sizeof(modules) / sizeof(modules[0]);

// Texts are read lazily and cached per index; an empty string means "not read yet", so an empty
// module would be read again on every call.
const std::string &text_of(int index) {
  static std::vector<std::string> texts(module_count);
  std::string &text = texts[index];
  if (text.empty()) {
    const std::unique_ptr<Qel::IO::Seekable> io(Qel::GL::Resources::get_builtins().open(modules[index]));
    char buffer[4096];
    // Appends 4096-byte chunks until do_read returns 0.
    while (std::size_t n = io->do_read(buffer, sizeof(buffer)))
      text.append(buffer, n);
  }
  return text;
}

// Compiles as a whole program and returns the same compiler, so callers can chain get_stages.
Compiler &compile(Compiler &compiler, int index) {
  compiler.set_source(text_of(index), modules[index]);
  compiler.compile(Compiler::PROGRAM);
  return compiler;
}

// The features of an OpenGL 4.5 device; every compile and the validator limits take their values
// from it.
const Features device = Features::from_api_version(Qel::GL::OPENGL, Qel::GL::Version(4, 5));

// The entries are file suffixes indexed directly by Stage::Type; glslangValidator infers a stage
// from names such as stage.frag.
const char *suffix_of(Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

void BM_CompileModule_Qel(benchmark::State &state) {
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(modules[index]);
  // The built-in function module is parsed once per process, before any shader.
  Qel::GL::SL::get_builtins_module();
  text_of(index);
  for (auto _ : state) {
    // A fresh compiler each iteration, so no state carries over between compiles.
    Compiler compiler(device);
    benchmark::DoNotOptimize(compile(compiler, index).get_stages());
  }
}
// One benchmark instance per module index, from 0 to module_count - 1.
BENCHMARK(BM_CompileModule_Qel)->DenseRange(0, module_count - 1);

// glslangValidator's limits with as many texture units as the compiler's bindings reach.
std::string validator_limits() {
  std::string limits;
  // Runs the validator to print its default limits; if popen fails, the result is empty.
  FILE *defaults = popen("glslangValidator -c", "r");
  if (!defaults)
    return limits;
  char line[256];
  // Copies each default line, replacing only MaxCombinedTextureImageUnits with the device's
  // binding range.
  while (std::fgets(line, sizeof(line), defaults))
    limits += std::string(line).starts_with("MaxCombinedTextureImageUnits ")
                  ? "MaxCombinedTextureImageUnits " + std::to_string(device.texture_binding_range) + "\n"
                  : line;
  pclose(defaults);
  return limits;
}

void BM_CheckModule_glslangValidator(benchmark::State &state) {
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(modules[index]);
  Compiler compiler(device);
  compile(compiler, index);
  // The limits file comes first, so arguments[1] is the configuration and the stage files follow
  // it.
  std::vector<std::pair<std::string, std::string>> files = {{"limits.conf", validator_limits()}};
  for (Stage::Type type : compiler.get_stages())
    files.emplace_back(std::string("stage.") + suffix_of(type), compiler.get_stage_glsl(type));
  QelBench::StageFiles stages(files);
  // If the stage files could not be written, the run is skipped with an error and nothing is
  // timed.
  if (!stages.ok())
    return state.SkipWithError("no temporary directory");
  std::vector<std::string> arguments = {"-l"};
  for (std::size_t i = 0; i < files.size(); ++i)
    arguments.push_back(stages.path(i));
  QelBench::time_glslang_validator(state, arguments);
}
BENCHMARK(BM_CheckModule_glslangValidator)->DenseRange(0, module_count - 1);

// Compiles every module once per iteration; texts and the built-in module are loaded first so that
// only compiling is timed.
void BM_CompileLibrary_Qel(benchmark::State &state) {
  Qel::GL::SL::get_builtins_module();
  for (int i = 0; i < module_count; ++i)
    text_of(i);
  for (auto _ : state)
    for (int i = 0; i < module_count; ++i) {
      Compiler compiler(device);
      benchmark::DoNotOptimize(compile(compiler, i).get_stages());
    }
}
BENCHMARK(BM_CompileLibrary_Qel)->Unit(benchmark::kMillisecond);

}  // namespace
