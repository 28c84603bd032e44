#include "gl/glsl/diagnostic.h"

#include <utility>

namespace Qel::GL::SL {

Diagnostic::Diagnostic(Severity severity, std::int32_t source, std::uint32_t line,
                       std::string message)
    : severity(severity),
      source(source),
      line(line),
      provoking_source(source),
      provoking_line(line),
      message(std::move(message)) {}

}  // namespace Qel::GL::SL
