#ifndef QEL_GL_CORE_PREDICATE_H
#define QEL_GL_CORE_PREDICATE_H

#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// The comparison of depth tests, stencil tests and depth-comparing samplers.
enum Predicate : std::uint8_t {
  NEVER = 0,
  ALWAYS = 1,
  LESS = 2,
  LEQUAL = 3,
  EQUAL = 4,
  GREATER = 5,
  GEQUAL = 6,
  NOTEQUAL = 7,
};

void operator<<(LexicalBuffer &buffer, Predicate predicate);
void operator>>(const LexicalBuffer &buffer, Predicate &predicate);

}  // namespace Qel::GL

#endif
