#ifndef QEL_GL_GLSL_LOCATION_H
#define QEL_GL_GLSL_LOCATION_H

#include <cstdint>
#include <string>

namespace Qel::GL::SL {

// Where in the shader sources something stands: the source's name (a module file name,
// "<builtin>", or a name set by a line directive) and the line, counted from 1.
struct Location {
  std::string name;
  std::int32_t line = 1;
};

}  // namespace Qel::GL::SL

#endif
