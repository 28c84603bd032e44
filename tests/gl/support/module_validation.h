#ifndef QEL_TESTS_GL_SUPPORT_MODULE_VALIDATION_H
#define QEL_TESTS_GL_SUPPORT_MODULE_VALIDATION_H

// The outside validators over what the shader compiler makes of a module, beside
// glslang_refusals (tests/support/shader_validation.h): file suffixes and messages for
// glslangValidator, and spirv-val for SPIR-V.

#include <string>
#include "gl/glsl/module.h"

namespace QelTest {

// The file suffix glslangValidator takes a stage by: "vert", "geom", "frag" and so on.
const char *suffix_of(Qel::GL::SL::Stage::Type type);

// "ERROR: <file>:<line>: <message>", without the place and the trailing blank.
std::string glslang_message(const std::string &line);

// spirv-val's complaint about a SPIR-V 1.5 file; empty when it has none.
std::string spirv_val(const std::string &path);

}  // namespace QelTest

#endif
