#ifndef QEL_CORE_DEMANGLE_H
#define QEL_CORE_DEMANGLE_H

#include <string>

namespace Qel::Debug {

// The readable form of a mangled type or symbol name, or the name unchanged when the
// runtime's demangler does not take it.
std::string demangle(const std::string &name);

}  // namespace Qel::Debug

#endif
