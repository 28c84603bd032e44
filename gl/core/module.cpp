/*
 * Compiles shader sources with a fresh compiler set up from the current device's features, then
 * lets the concrete module take the result. For GlslModule that result is the combined GLSL text
 * and its source map. Because each loading path builds a new compiler, nothing of an earlier
 * source carries over.
 */
#include "gl/core/module.h"

#include "gl/core/device.h"
#include "gl/glsl/compiler.h"

namespace Qel::GL {

void Module::load_source(IO::Base &input, DataFile::Collection *resources, const std::string &name) {
  SL::Compiler compiler(get_compile_features());
  compiler.load_source(input, resources, name);
  compile(compiler);
}

void Module::load_source(IO::Base &input, const std::string &name) {
  load_source(input, nullptr, name);
}

void Module::set_source(const std::string &text) {
  SL::Compiler compiler(get_compile_features());
  compiler.set_source(text, "<string>");
  compile(compiler);
}

SL::Features Module::get_compile_features() {
  const DeviceInfo &info = Device::get_current().get_info();
  // Only the target API and GLSL version come from the newest features for the device's API. The
  // binding ranges come from the device, both storage ranges are fixed at 8, and any other feature
  // keeps its default.
  const SL::Features latest = SL::Features::latest(info.api);
  SL::Features features;
  features.target_api = latest.target_api;
  features.glsl_version = latest.glsl_version;
  features.constant_id_range = info.glsl_features.constant_id_range;
  features.uniform_binding_range = info.glsl_features.uniform_binding_range;
  features.texture_binding_range = info.glsl_features.texture_binding_range;
  features.storage_texture_binding_range = 8;
  features.storage_buffer_binding_range = 8;
  return features;
}

void GlslModule::compile(SL::Compiler &compiler) {
  compiler.compile(SL::Compiler::MODULE);
  // The results are read into locals first, so the module's fields change only after both have
  // been obtained.
  std::string text = compiler.get_combined_glsl();
  SL::SourceMap map = compiler.get_module()->source_map;
  source = std::move(text);
  source_map = std::move(map);
}

}  // namespace Qel::GL
