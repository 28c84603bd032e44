#ifndef QEL_TESTS_GL_GLSL_VALIDATOR_CASE_HELPERS_H
#define QEL_TESTS_GL_GLSL_VALIDATOR_CASE_HELPERS_H

#include <cstddef>

#include "gl/version.h"

namespace QelTest {

// What the reference compiler says of a snippet written in plain GLSL.
enum class Peer {
  // glslangValidator refuses it too.
  REFUSES,
  // Valid GLSL 4.60 that the compiler refuses on purpose; the case says why.
  STRICTER,
  // Not plain GLSL: the dialect's own syntax or a Vulkan-only rule.
  NOT_GLSL,
  // Valid: only a warning is expected.
  ACCEPTS,
};

// A source with stage pragmas, the diagnostic lines the compiler gives for it, and the
// target API it is compiled for.
struct ValidatorCase {
  const char *source;
  const char *want;
  Peer peer;
  Qel::GL::GraphicsApi api;
};

extern const ValidatorCase validator_cases[];
extern const std::size_t validator_case_count;

}  // namespace QelTest

#endif
