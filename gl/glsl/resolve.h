#ifndef QEL_GL_GLSL_RESOLVE_H
#define QEL_GL_GLSL_RESOLVE_H

#include <cstdint>

#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// Which resolver passes a resolve step starts with.
enum ResolveBits : std::uint32_t {
  RESOLVE_BLOCKS = 1,
  RESOLVE_TYPES = 2,
  RESOLVE_VARIABLES = 4,
  RESOLVE_EXPRESSIONS = 8,
  RESOLVE_FUNCTIONS = 16,
  RESOLVE_ALL = 31
};

// Runs the resolver passes named by the bits over the stage, each on a fresh resolver,
// and reruns the passes that depend on one that changed the tree until none changes it
// any more. Passes that keep changing the tree are a fault of the compiler: after
// max_resolve_runs pass runs the step throws internal_error naming the stage.
void resolve(Stage &stage, std::uint32_t bits);

inline constexpr unsigned max_resolve_runs = 1000;

}  // namespace Qel::GL::SL

#endif
