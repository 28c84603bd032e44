// Shader sources compiled to SPIR-V for OpenGL 4.5 or Vulkan: whenever the compiler accepts
// a source and no stage holds an error, the SPIR-V validator must accept the module's words
// for SPIR-V 1.5, the version the module declares, and a Vulkan module for Vulkan 1.2 as
// well, whose environment also checks block layouts and interface locations. (spirv-val's
// OpenGL environment knows SPIR-V 1.0 only.)
#include "fuzz/shader_module.h"
#include "fuzz/spirv_validation.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/diagnostic.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

[[noreturn]] void finding(const char *what, const std::string &detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool holds_error(Compiler &compiler) {
  for (const Stage &stage : compiler.get_module()->stages)
    for (const Qel::GL::SL::Diagnostic &diagnostic : stage.diagnostics)
      if (diagnostic.severity == Qel::GL::SL::Diagnostic::ERR)
        return true;
  return false;
}

// SPIR-V requires an entry point, so a module of shared declarations alone makes no
// module to validate: nothing could load it.
bool has_entry_point(const Compiler &compiler) {
  for (Stage::Type type : compiler.get_stages())
    if (type != Stage::SHARED)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > QelFuzz::max_shader_source)
    return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  // One target per input, picked by its bytes.
  const bool vulkan = std::hash<std::string>()(text) % 2;
  const Features features = vulkan ? Features::latest(Qel::GL::VULKAN)
                                   : Features::from_api_version(Qel::GL::OPENGL, Qel::GL::Version(4, 5));
  Compiler compiler(features);
  std::vector<std::uint32_t> words;
  if (!QelFuzz::accepts([&] {
        compiler.set_source(text, "fuzz");
        compiler.compile(Compiler::SPIRV);
        if (!holds_error(compiler) && has_entry_point(compiler))
          words = compiler.get_combined_spirv();
      }) ||
      words.empty())
    return 0;
  std::vector<spv_target_env> environments = {SPV_ENV_UNIVERSAL_1_5};
  if (vulkan)
    environments.push_back(SPV_ENV_VULKAN_1_2);
  for (spv_target_env environment : environments) {
    const std::string errors = QelFuzz::spirv_validator_errors(words, environment);
    if (!errors.empty())
      finding("spirv-val refuses a module the compiler accepted:",
              text + "\n---- spirv-val " + spvTargetEnvDescription(environment) + " ----\n" + errors);
  }
  return 0;
}
