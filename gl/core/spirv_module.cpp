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

// A stream may hand out fewer bytes than asked for, so a word can span two reads: the bytes
// of an unfinished word wait for the next read, and only those after the last word are dropped.
void SpirVModule::load_code(IO::Base &input) {
  std::vector<std::uint32_t> words;
  char buffer[4096];
  std::size_t held = 0;
  while (std::size_t length = input.do_read(buffer + held, sizeof(buffer) - held)) {
    held += length;
    const std::size_t whole = held / 4;
    if (whole == 0)
      continue;
    const std::size_t first = words.size();
    words.resize(first + whole);
    std::memcpy(words.data() + first, buffer, whole * 4);
    held -= whole * 4;
    std::memmove(buffer, buffer + whole * 4, held);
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
