#ifndef QEL_GL_CORE_PRIMITIVE_TYPE_H
#define QEL_GL_CORE_PRIMITIVE_TYPE_H

#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// What the indices of a batch form.
enum PrimitiveType : std::uint32_t {
  POINTS = 0,
  LINES = 1,
  LINE_STRIP = 2,
  TRIANGLES = 3,
  TRIANGLE_STRIP = 4,
  TRIANGLE_FAN = 5,
  PATCHES = 6,  // of the pipeline's patch size
};

void operator>>(const LexicalBuffer &buffer, PrimitiveType &type);

}  // namespace Qel::GL

#endif
