// glslang, linked in-process, as the reference front end for the compiler's GLSL.
#ifndef QEL_FUZZ_GLSLANG_CHECK_H
#define QEL_FUZZ_GLSLANG_CHECK_H

#include <string>

#include "gl/glsl/module.h"
#include "gl/version.h"

namespace QelFuzz {

// glslang's log when it refuses the text of a stage for a target of the API; empty when it
// accepts it. A text without a #version line is read as the API's first version.
std::string glslang_errors(const std::string &text, Qel::GL::SL::Stage::Type type, Qel::GL::GraphicsApi api);

}  // namespace QelFuzz

#endif
