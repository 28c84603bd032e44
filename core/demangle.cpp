/*
 * Turns a mangled name into readable text with the C++ ABI demangler, frees the buffer it
 * allocates, and returns the input on failure.
 */
#include "core/demangle.h"

#include <cstdlib>
#include <cxxabi.h>

namespace Qel::Debug {

std::string demangle(const std::string &name) {
  int status = 0;
  char *result = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !result)
    return name;
  std::string text(result);
  std::free(result);
  return text;
}

}  // namespace Qel::Debug
