// Shader sources through the tokenizer, preprocessor and parser of the module cache, with
// the built-in module and the built-in texts to import from, to the end or the first
// documented error. A parsed module's tree must dump, which visits every node.
#include "fuzz/shader_module.h"
#include "gl/glsl/dump_tree.h"
#include "gl/glsl/module_cache.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > QelFuzz::max_shader_source)
    return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  // Loaded once, before the first input, as the compiler loads it on first use.
  Qel::GL::SL::get_builtins_module();
  Qel::GL::SL::ModuleCache cache;
  QelFuzz::accepts([&] {
    Qel::GL::SL::Module &module = cache.add_module(text, "fuzz");
    Qel::GL::SL::DumpTree(false).apply(module.shared);
    for (const Qel::GL::SL::Stage &stage : module.stages)
      Qel::GL::SL::DumpTree(false).apply(stage);
  });
  return 0;
}
