#ifndef QEL_GL_GLSL_DIAGNOSTIC_H
#define QEL_GL_GLSL_DIAGNOSTIC_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::GL::SL {

// A problem a pass found in a stage. Passes append these instead of throwing; the
// compiler driver sorts them and fails with every error at once.
struct Diagnostic {
  enum Severity : std::uint32_t { INFO, WARN, ERR };

  // Filled field by field.
  Diagnostic() = default;
  // A message about its own place.
  Diagnostic(Severity severity, std::int32_t source, std::uint32_t line, std::string message);

  Severity severity = INFO;
  std::int32_t source = 0;
  std::uint32_t line = 0;
  // The place of the message this one belongs to: an INFO explaining an earlier message
  // carries that message's place, so sorting by it keeps the two together.
  std::int32_t provoking_source = 0;
  std::uint32_t provoking_line = 0;
  std::string message;
};

// Puts a stage's diagnostics in reporting order, keeping the order of equal ones: by
// provoking source, the built-in (negative) ones first and ascending, then the others
// descending, so imported modules, whose statements stand first, come before the main
// source; within one source by provoking line.
void sort_diagnostics(std::vector<Diagnostic> &diagnostics);

}  // namespace Qel::GL::SL

#endif
