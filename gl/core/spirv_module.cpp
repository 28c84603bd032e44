#include "gl/core/spirv_module.h"

#include <cstring>
#include <utility>
#include "gl/core/spirv_reader.h"
#include "gl/glsl/compiler.h"
#include "io/base.h"

namespace Qel::GL {

invalid_module::invalid_module(const std::string &what_arg): std::runtime_error(what_arg) { }

invalid_module::~invalid_module() = default;

SpirVModule::SpirVModule(std::vector<std::uint32_t> words): code(std::move(words)) {
  reflect();
}

void SpirVModule::load_code(IO::Base &input) {
  std::vector<std::uint32_t> words;
  char buffer[4096];
  while (std::size_t length = input.do_read(buffer, sizeof(buffer))) {
    std::size_t first = words.size();
    words.resize(first + length / 4);
    for (std::size_t i = 0; i < length / 4; ++i) {
      std::uint32_t word;
      std::memcpy(&word, buffer + 4 * i, 4);
      words[first + i] = word;
    }
  }
  code = std::move(words);
  reflect();
}

void SpirVModule::compile(SL::Compiler &compiler) {
  compiler.compile(SL::Compiler::SPIRV);
  code = compiler.get_combined_spirv();
  // A source of shared declarations alone makes a module without entry points.
  if (code.empty())
    reflection = Reflection();
  else
    reflect();
}

void SpirVModule::reflect() {
  reflection = read_spirv(code);
}

}  // namespace Qel::GL
