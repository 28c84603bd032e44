// What the shader fuzz targets share: the catch of the documented errors of loading and
// compiling a module, and the limit on the size of the sources they try.
#ifndef QEL_FUZZ_SHADER_MODULE_H
#define QEL_FUZZ_SHADER_MODULE_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gl/glsl/except.h"
#include "strings/lexical.h"

namespace QelFuzz {

// Past this a slow run would only say that the source is big.
constexpr std::size_t max_shader_source = 1 << 14;

// Runs the operation; true when it finished, false when it refused the source with a
// documented error: invalid_shader_source (with syntax_error and parse_error), a number the
// preprocessor or parser cannot convert, a bad escape in a source name, or a missing
// import. Anything else escapes, internal_error included, so that the fuzzer reports it.
template <typename Operation>
bool accepts(Operation operation) {
  try {
    operation();
    return true;
  } catch (const Qel::GL::SL::invalid_shader_source &) {
  } catch (const Qel::lexical_error &) {
  } catch (const std::invalid_argument &error) {
    if (std::string_view(error.what()) != "c_unescape")
      throw;
  } catch (const std::runtime_error &error) {
    const std::string_view message = error.what();
    if (!message.starts_with("module ") || !message.ends_with(" not found"))
      throw;
  }
  return false;
}

}  // namespace QelFuzz

#endif
