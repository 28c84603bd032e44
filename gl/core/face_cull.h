#ifndef QEL_GL_CORE_FACE_CULL_H
#define QEL_GL_CORE_FACE_CULL_H

#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// Which winding faces the viewer, recorded per mesh.
enum FaceWinding : std::uint32_t {
  NON_MANIFOLD = 0,  // no consistent winding: never culled
  CLOCKWISE = 1,
  COUNTERCLOCKWISE = 2,
};

// Which faces a render method drops.
enum CullMode : std::uint32_t {
  NO_CULL = 0,
  CULL_FRONT = 1,
  CULL_BACK = 2,
};

void operator>>(const LexicalBuffer &buffer, FaceWinding &winding);
void operator>>(const LexicalBuffer &buffer, CullMode &mode);

}  // namespace Qel::GL

#endif
