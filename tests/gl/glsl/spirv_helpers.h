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

// spirv-val on the words for SPIR-V 1.5 and, for a Vulkan module, for vulkan1.2, which
// also checks block layouts and locations (the opengl4.5 environment knows SPIR-V 1.0
// only): the first failing run's exit code and messages, else 0 and no text.
SpirVCheck validate_spirv(const Qel::GL::SL::SpirVWords &words, Qel::GL::GraphicsApi api = Qel::GL::VULKAN);
// The operand words of every instruction with the opcode, in module order.
std::vector<Qel::GL::SL::SpirVWords> spirv_instructions(const Qel::GL::SL::SpirVWords &words, std::uint32_t opcode);
// spirv-dis on the words, without the header comments, with numbered or friendly ids.
std::string disassemble_spirv(const Qel::GL::SL::SpirVWords &words, bool raw_ids = true);

}  // namespace QelTest

#endif
