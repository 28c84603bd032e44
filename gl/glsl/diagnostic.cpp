/*
 * Builds diagnostics and orders them for reporting with a stable sort on their provoking place.
 */
#include "gl/glsl/diagnostic.h"

#include <algorithm>
#include <utility>

namespace Qel::GL::SL {

// A message that stands alone provokes itself, so its provoking place equals its own.
Diagnostic::Diagnostic(Severity severity, std::int32_t source, std::uint32_t line,
                       std::string message)
    : severity(severity),
      source(source),
      line(line),
      provoking_source(source),
      provoking_line(line),
      message(std::move(message)) {}

namespace {

bool comes_before(const Diagnostic &a, const Diagnostic &b) {
  std::int32_t source_a = a.provoking_source;
  std::int32_t source_b = b.provoking_source;
  if (source_a != source_b) {
    if ((source_a < 0) != (source_b < 0))
      return source_a < 0;
    // Sources -2, -1, 3 and 1 come out as -2, -1, 3, 1: negatives ascending first, then the rest
    // descending.
    return source_a < 0 ? source_a < source_b : source_a > source_b;
  }
  return a.provoking_line < b.provoking_line;
}

}  // namespace

void sort_diagnostics(std::vector<Diagnostic> &diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), comes_before);
}

}  // namespace Qel::GL::SL
