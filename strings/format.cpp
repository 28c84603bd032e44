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

// The flags, width and precision at p into spec; the position after them, or null when a
// width or precision passes the bound.
const char *parse_modifiers(FormatSpec &spec, const char *p) {
  for (;; ++p) {
    if (*p == '#') {
      spec.showbase = true;
      spec.showpoint = true;
    } else if (*p == '0') {
      spec.fill = '0';
    } else if (*p == '-') {
      spec.align = FormatSpec::LEFT;
    } else if (*p == '+') {
      spec.showpos = true;
    } else {
      break;
    }
  }
  if (spec.align == FormatSpec::LEFT) spec.fill = ' ';
  if (!parse_number(p, spec.width)) return nullptr;
  if (*p == '.') {
    ++p;
    if (!parse_number(p, spec.precision)) return nullptr;
  }
  return p;
}

// The conversion letter into spec; false for a letter that is none.
bool parse_letter(FormatSpec &spec, char letter) {
  spec.kind = FormatSpec::NUMERIC;
  switch (letter) {
  case 'd':
  case 'u': spec.base = 10; break;
  case 'i': spec.base = 0; break;
  case 'o': spec.base = 8; break;
  case 'x': spec.base = 16; break;
  case 'X': spec.base = 16; spec.uppercase = true; break;
  case 'b': spec.base = 2; break;
  case 'p': spec.base = 16; spec.showbase = true; break;
  case 'P': spec.base = 16; spec.showbase = true; spec.uppercase = true; break;
  case 'e': spec.float_mode = FormatSpec::SCIENTIFIC; break;
  case 'E': spec.float_mode = FormatSpec::SCIENTIFIC; spec.uppercase = true; break;
  case 'f': spec.float_mode = FormatSpec::FIXED; break;
  case 'F': spec.float_mode = FormatSpec::FIXED; spec.uppercase = true; break;
  case 'g': spec.float_mode = FormatSpec::GENERAL; break;
  case 'G': spec.float_mode = FormatSpec::GENERAL; spec.uppercase = true; break;
  case 'c': spec.kind = FormatSpec::CHARACTER; break;
  case 's': spec.kind = FormatSpec::STRING; break;
  default: return false;
  }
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
  p = parse_modifiers(*this, p);
  if (!p || !(p < end && parse_letter(*this, *p)) || p + 1 != end) throw malformed();
}

FormatState::FormatState(std::string f) : fmt(std::move(f)) {
  result.reserve(fmt.size() + 16);
  advance();
}

void FormatState::advance() {
  const std::size_t size = fmt.size();
  const char *data = fmt.data();
  while (pos < size) {
    const void *percent = std::memchr(data + pos, '%', size - pos);
    const std::size_t at = percent ? static_cast<std::size_t>(static_cast<const char *>(percent) - data) : size;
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
  // A well-formed conversion is read in one pass; anything else is cut out first, as the
  // error names the text up to its letter.
  {
    FormatSpec spec;
    const char *p = parse_modifiers(spec, fmt.data() + pos);
    if (p && p < fmt.data() + size && parse_letter(spec, *p)) {
      pos = static_cast<std::size_t>(p - fmt.data()) + 1;
      return spec;
    }
  }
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
