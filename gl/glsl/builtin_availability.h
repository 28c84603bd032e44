#ifndef QEL_GL_GLSL_BUILTIN_AVAILABILITY_H
#define QEL_GL_GLSL_BUILTIN_AVAILABILITY_H

#include <string>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// The language versions that brought a built-in function, variable or type, a reserved
// word, or a construct, and the desktop extension that brings it earlier, if any.
struct Availability {
  Version desktop;
  // never_in_es when no GLSL ES version has it.
  Version es;
  bool Features::*extension = nullptr;
};

inline const Version never_in_es(0xFFFF, 0);

// Null for a function of every version (and for names that are no built-in function).
const Availability *find_builtin_function(const std::string &name);
// Null for a variable of every version; some variables came later in some stages.
const Availability *find_builtin_variable(const std::string &name, Stage::Type stage);
// Null for a type of every version.
const Availability *find_builtin_type(const std::string &name);
// The versions from which the name is a keyword or reserved; null for a name free in all.
const Availability *find_reserved_word(const std::string &name);

}  // namespace Qel::GL::SL

#endif
