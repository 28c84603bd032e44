// What the shader fuzz targets share: the catch of the documented errors of loading and
// compiling a module, and the limit on the size of the sources they try.
#ifndef QEL_FUZZ_SHADER_MODULE_H
#define QEL_FUZZ_SHADER_MODULE_H

#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "gl/glsl/except.h"

namespace QelFuzz {

// Past this a slow run would only say that the source is big.
constexpr std::size_t max_shader_source = 1 << 14;

// Runs the operation; true when it finished, false when it refused the source with a
// documented error: invalid_shader_source (with syntax_error and parse_error) or a missing
// import. Anything else escapes, internal_error included, so that the fuzzer reports it.
template <typename Operation>
bool accepts(Operation operation) {
  try {
    operation();
    return true;
  } catch (const Qel::GL::SL::invalid_shader_source &) {
  } catch (const Qel::GL::SL::internal_error &) {
    throw;
  } catch (const std::runtime_error &error) {
    const std::string message = error.what();
    if (message.rfind("module ", 0) != 0 || message.size() < 17 ||
        message.compare(message.size() - 10, 10, " not found") != 0)
      throw;
  }
  return false;
}

}  // namespace QelFuzz

#endif
