#ifndef QEL_GL_CORE_SPIRV_READER_H
#define QEL_GL_CORE_SPIRV_READER_H

#include <cstdint>
#include <vector>
#include "gl/core/spirv_module.h"
#include "gl/glsl/spirv_codes.h"

namespace Qel::GL {

// Header layout shared by the reader and the specializer; the numbers come from the
// generator's table.
namespace SpirV {
using namespace SL::SpirV;

constexpr std::uint32_t swapped_magic = 0x03022307;
constexpr std::size_t header_words = 5;
constexpr std::size_t bound_word = 3;
// The largest id bound SPIR-V allows; the specializer keeps a mark per id.
constexpr std::uint32_t max_bound = 0x400000;

constexpr std::uint32_t word_count(std::uint32_t first) { return first >> 16; }
constexpr std::uint32_t opcode(std::uint32_t first) { return first & 0xFFFF; }
// Block terminators: OP_BRANCH to OP_UNREACHABLE.
constexpr bool ends_block(std::uint32_t op) { return op >= OP_BRANCH && op <= OP_UNREACHABLE; }

// The words of the string literal that starts at word `first` of the instruction at
// `at` with `count` words, the terminating zero included.
std::size_t string_words(const std::vector<std::uint32_t> &code, std::size_t at, std::size_t first, std::size_t count);
}  // namespace SpirV

// Checks the code, byte-swapping it into the machine's order when needed, and reads its
// reflection; invalid_module for malformed code.
SpirVModule::Reflection read_spirv(std::vector<std::uint32_t> &code);

}  // namespace Qel::GL

#endif
