#ifndef QEL_TESTS_GL_GLSL_SPIRV_HELPERS_H
#define QEL_TESTS_GL_GLSL_SPIRV_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "gl/glsl/features.h"
#include "gl/glsl/spirv_writer.h"

namespace QelTest {

// The words the generator makes of a source compiled in mode SPIRV for the target.
Qel::GL::SL::SpirVWords spirv_of(const std::string &source,
                                 const Qel::GL::SL::Features &target = Qel::GL::SL::Features::latest(Qel::GL::VULKAN));

struct SpirVCheck {
  int exit_code;
  std::string text;
};

// spirv-val --target-env spv1.5 on the words: its exit code and messages.
SpirVCheck validate_spirv(const Qel::GL::SL::SpirVWords &words);
// The operand words of every instruction with the opcode, in module order.
std::vector<Qel::GL::SL::SpirVWords> spirv_instructions(const Qel::GL::SL::SpirVWords &words, std::uint32_t opcode);
// spirv-dis on the words, without the header comments, with numbered or friendly ids.
std::string disassemble_spirv(const Qel::GL::SL::SpirVWords &words, bool raw_ids = true);

}  // namespace QelTest

#endif
