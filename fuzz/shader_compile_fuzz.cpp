// Shader sources through the compiler driver, for one of a few desktop and ES targets: in
// MODULE mode, whose combined text must compile again to the same text byte for byte, and
// in PROGRAM mode, whose every accepted stage's GLSL glslang must accept too when the stage
// names its version. Stages that need GL_EXT_gpu_shader4 or GL_EXT_texture_array skip that
// check: glslang does not know them.
#include "fuzz/glslang_check.h"
#include "fuzz/shader_module.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/diagnostic.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

// GLSL 1.10, 1.30, 3.30, 4.50, ES 1.00 and ES 3.00.
const struct {
  Qel::GL::GraphicsApi api;
  unsigned major;
  unsigned minor;
} targets[] = {
    {Qel::GL::OPENGL, 2, 0}, {Qel::GL::OPENGL, 3, 0},    {Qel::GL::OPENGL, 3, 3},
    {Qel::GL::OPENGL, 4, 5}, {Qel::GL::OPENGL_ES, 2, 0}, {Qel::GL::OPENGL_ES, 3, 0},
};

[[noreturn]] void finding(const char *what, const std::string &detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool holds_error(const Stage &stage) {
  for (const Qel::GL::SL::Diagnostic &diagnostic : stage.diagnostics)
    if (diagnostic.severity == Qel::GL::SL::Diagnostic::ERR)
      return true;
  return false;
}

void check_round_trip(const std::string &text, const Features &features) {
  Compiler compiler(features);
  std::string combined;
  if (!QelFuzz::accepts([&] {
        compiler.set_source(text, "fuzz");
        compiler.compile(Compiler::MODULE);
        combined = compiler.get_combined_glsl();
      }))
    return;
  Compiler again(features);
  std::string recombined;
  const bool accepted = QelFuzz::accepts([&] {
    again.set_source(combined, "fuzz");
    again.compile(Compiler::MODULE);
    recombined = again.get_combined_glsl();
  });
  if (!accepted)
    finding("the combined text of a module does not compile again:", combined);
  if (recombined != combined)
    finding("the combined text changes when compiled again:", combined + "\n---- became ----\n" + recombined);
}

void check_program(const std::string &text, const Features &features) {
  Compiler compiler(features);
  if (!QelFuzz::accepts([&] {
        compiler.set_source(text, "fuzz");
        compiler.compile(Compiler::PROGRAM);
      }))
    return;
  for (const Stage &stage : compiler.get_module()->stages) {
    // A stage without a version names no target, so glslang has nothing to hold it to.
    const Features &required = stage.required_features;
    if (holds_error(stage) || required.glsl_version == Qel::GL::Version() || required.ext_gpu_shader4 ||
        required.ext_texture_array)
      continue;
    const std::string glsl = compiler.get_stage_glsl(stage.type);
    const std::string errors = QelFuzz::glslang_errors(glsl, stage.type, features.target_api);
    if (!errors.empty())
      finding("glslang refuses a stage the compiler accepted:", glsl + "\n---- glslang ----\n" + errors);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > QelFuzz::max_shader_source)
    return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  // One target per input, picked by its bytes: a compile costs too much for all of them.
  const auto &target = targets[std::hash<std::string>()(text) % std::size(targets)];
  const Features features = Features::from_api_version(target.api, Qel::GL::Version(target.major, target.minor));
  check_round_trip(text, features);
  check_program(text, features);
  return 0;
}
