#ifndef QEL_GL_CORE_SPIRV_READER_H
#define QEL_GL_CORE_SPIRV_READER_H

#include <cstdint>
#include <vector>
#include "gl/core/spirv_module.h"

namespace Qel::GL {

// Opcodes and header layout shared by the reader and the specializer.
namespace SpirV {
constexpr std::uint32_t magic = 0x07230203;
constexpr std::uint32_t swapped_magic = 0x03022307;
constexpr std::size_t header_words = 5;
constexpr std::size_t bound_word = 3;
// The largest id bound SPIR-V allows; the specializer keeps a mark per id.
constexpr std::uint32_t max_bound = 0x400000;

enum Op : std::uint32_t {
  OpName = 5,
  OpMemberName = 6,
  OpEntryPoint = 15,
  OpExecutionMode = 16,
  OpTypeVoid = 19,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeVector = 23,
  OpTypeMatrix = 24,
  OpTypeImage = 25,
  OpTypeSampledImage = 27,
  OpTypeArray = 28,
  OpTypeStruct = 30,
  OpTypePointer = 32,
  OpConstantTrue = 41,
  OpConstantFalse = 42,
  OpConstant = 43,
  OpSpecConstantTrue = 48,
  OpSpecConstantFalse = 49,
  OpSpecConstant = 50,
  OpVariable = 59,
  OpLoad = 61,
  OpStore = 62,
  OpAccessChain = 65,
  OpInBoundsAccessChain = 66,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpCopyObject = 83,
  OpPhi = 245,
  OpLoopMerge = 246,
  OpSelectionMerge = 247,
  OpLabel = 248,
  OpBranch = 249,
  OpBranchConditional = 250,
  OpSwitch = 251,
  OpUnreachable = 255,
  OpExecutionModeId = 331,
  OpDecorateId = 332,
  OpDecorateString = 5632,
};

enum Decoration : std::uint32_t {
  SpecId = 1,
  ArrayStride = 6,
  MatrixStride = 7,
  BuiltIn = 11,
  Location = 30,
  Binding = 33,
  DescriptorSet = 34,
  Offset = 35,
};

constexpr std::uint32_t word_count(std::uint32_t first) { return first >> 16; }
constexpr std::uint32_t opcode(std::uint32_t first) { return first & 0xFFFF; }
// Block terminators: OpBranch to OpUnreachable.
constexpr bool ends_block(std::uint32_t op) { return op >= OpBranch && op <= OpUnreachable; }

// The words of the string literal that starts at word `first` of the instruction at
// `at` with `count` words, the terminating zero included.
std::size_t string_words(const std::vector<std::uint32_t> &code, std::size_t at, std::size_t first, std::size_t count);
}  // namespace SpirV

// Checks the code, byte-swapping it into the machine's order when needed, and reads its
// reflection; invalid_module for malformed code.
SpirVModule::Reflection read_spirv(std::vector<std::uint32_t> &code);

}  // namespace Qel::GL

#endif
