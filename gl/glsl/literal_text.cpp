/*
 * Writes int, uint and float values as GLSL literal texts; floats go through std::to_chars, which
 * gives the shortest text that reads back as the same value.
 */
#include "gl/glsl/literal_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Qel::GL::SL {

std::string int_literal_text(std::int32_t value) {
  if (value == std::numeric_limits<std::int32_t>::min())
    return "(-2147483647-1)";
  return std::to_string(value);
}

std::string uint_literal_text(std::uint32_t value) {
  return std::to_string(value) + "u";
}

bool float_literal_text(float value, std::string &text) {
  if (!std::isfinite(value))
    return false;
  // Plain digits where printf's %g would write them, an exponent beyond.
  float magnitude = std::fabs(value);
  bool plain = magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 1e8f);
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (error != std::errc())
    return false;
  text.assign(buffer, end);
  // Only fixed output can lack both: 5.0f is written "5", and ".0" keeps it a float literal.
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return true;
}

}  // namespace Qel::GL::SL
