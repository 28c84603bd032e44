#include "strings/format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Qel {

format_error::format_error(const std::string &message) : std::logic_error(message) {}
format_error::~format_error() = default;

namespace {

// Widths and precisions above this are refused: a text that long is never wanted, and
// writing one would take a run of seconds and memory to match.
constexpr std::uint64_t max_width_or_precision = 4096;

// Decimal digits into a width or precision; a value above the bound makes the conversion
// malformed.
bool parse_number(const char *&p, std::uint32_t &out) {
  std::uint64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > max_width_or_precision) return false;
    ++p;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

void FormatSpec::parse(const char *conversion) { parse_range(conversion, conversion + std::strlen(conversion)); }

// The conversion text is [conversion, end); a NUL inside it ends it, as for parse().
void FormatSpec::parse_range(const char *conversion, const char *end) {
  auto malformed = [&] {
    return format_error(std::string(conversion, static_cast<std::size_t>(
                                                    std::find(conversion, end, '\0') - conversion)));
  };
  const char *p = conversion;
  if (*p == '%') ++p;
  for (;; ++p) {
    if (*p == '#') {
      showbase = true;
      showpoint = true;
    } else if (*p == '0') {
      fill = '0';
    } else if (*p == '-') {
      align = LEFT;
    } else if (*p == '+') {
      showpos = true;
    } else {
      break;
    }
  }
  if (align == LEFT) fill = ' ';
  if (!parse_number(p, width)) throw malformed();
  if (*p == '.') {
    ++p;
    if (!parse_number(p, precision)) throw malformed();
  }
  kind = NUMERIC;
  switch (p < end ? *p : 0) {
  case 'd':
  case 'u': base = 10; break;
  case 'i': base = 0; break;
  case 'o': base = 8; break;
  case 'x': base = 16; break;
  case 'X': base = 16; uppercase = true; break;
  case 'b': base = 2; break;
  case 'p': base = 16; showbase = true; break;
  case 'P': base = 16; showbase = true; uppercase = true; break;
  case 'e': float_mode = SCIENTIFIC; break;
  case 'E': float_mode = SCIENTIFIC; uppercase = true; break;
  case 'f': float_mode = FIXED; break;
  case 'F': float_mode = FIXED; uppercase = true; break;
  case 'g': float_mode = GENERAL; break;
  case 'G': float_mode = GENERAL; uppercase = true; break;
  case 'c': kind = CHARACTER; break;
  case 's': kind = STRING; break;
  default: throw malformed();
  }
  if (p + 1 != end) throw malformed();
}

FormatState::FormatState(std::string f) : fmt(std::move(f)) {
  result.reserve(fmt.size() + 16);
  advance();
}

void FormatState::advance() {
  const std::size_t size = fmt.size();
  const char *data = fmt.data();
  while (pos < size) {
    std::size_t at = pos;
    while (at < size && data[at] != '%') ++at;
    result.append(data + pos, at - pos);
    if (at == size) {
      pos = size;
      return;
    }
    if (at + 1 == size) throw format_error("Malformed format string");
    if (data[at + 1] == '%') {
      result += '%';
      pos = at + 2;
      continue;
    }
    pos = at + 1;
    return;
  }
}

FormatSpec FormatState::next_spec() {
  const std::size_t size = fmt.size();
  if (pos >= size) throw format_error("Too many arguments for format");
  std::size_t end = pos;
  while (end < size && !((fmt[end] >= 'A' && fmt[end] <= 'Z') || (fmt[end] >= 'a' && fmt[end] <= 'z')))
    ++end;
  if (end == size) throw format_error("Malformed format string");
  const char *text = fmt.data() + pos;
  pos = end + 1;
  FormatSpec spec;
  spec.parse_range(text, fmt.data() + pos);
  return spec;
}

const std::string &FormatState::get_result() const {
  if (pos < fmt.size()) throw format_error("Too few arguments for format");
  return result;
}

}  // namespace Qel
