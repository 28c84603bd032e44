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

// The flags, width and precision at p into the FormatSpec; the position after them, or
// null when a width or precision passes the bound.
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

// The conversion letter into the FormatSpec; false for a letter that is none.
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

namespace {

// Literal text from pos onwards, "%%" as '%', onto out; pos ends just after the '%' of the
// next conversion, or at size. Literal runs are short: a plain copy beats calls to memchr and
// memcpy.
void copy_literal(const char *data, std::size_t &pos, std::size_t size, lexical_detail::TextBuilder &out) {
  char *o = out.room(size - pos);
  while (pos < size) {
    if (data[pos] != '%') {
      *o++ = data[pos++];
      continue;
    }
    if (pos + 1 == size) throw format_error("Malformed format string");
    if (data[pos + 1] != '%') {
      ++pos;
      break;
    }
    *o++ = '%';
    pos += 2;
  }
  out.set_end(o);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A conversion that is not a flag-width-precision-letter run: it is cut out at its first
// letter, as the error names the text up to there.
void cut_conversion(FormatSpec &spec, const char *data, std::size_t &pos, std::size_t size) {
  std::size_t letter = pos;
  while (letter < size && !is_letter(data[letter])) ++letter;
  if (letter == size) throw format_error("Malformed format string");
  const char *text = data + pos;
  pos = letter + 1;
  spec = FormatSpec();
  spec.parse_range(text, data + pos);
}

// The conversion at pos, which moves just after its letter.
FormatSpec read_conversion(const char *data, std::size_t &pos, std::size_t size) {
  if (pos >= size) throw format_error("Too many arguments for format");
  FormatSpec spec;
  const char *p = data + pos;
  // A letter straight after the '%' has no modifiers to read.
  if (!is_letter(*p)) p = parse_modifiers(spec, p);
  if (p && p < data + size && parse_letter(spec, *p))
    pos = static_cast<std::size_t>(p - data) + 1;
  else
    cut_conversion(spec, data, pos, size);
  return spec;
}

}  // namespace

FormatState::FormatState(std::string f) : fmt(std::move(f)) {
  result.reserve(fmt.size() + 16);
  advance();
}

void FormatState::advance() {
  lexical_detail::TextBuilder text;
  copy_literal(fmt.data(), pos, fmt.size(), text);
  result.append(text.data(), text.size());
}

FormatSpec FormatState::next_spec() { return read_conversion(fmt.data(), pos, fmt.size()); }

const std::string &FormatState::get_result() const {
  if (pos < fmt.size()) throw format_error("Too few arguments for format");
  return result;
}

namespace format_detail {

Formatter::Formatter(const char *fmt, std::size_t length) : data(fmt), size(length) { advance(); }

Formatter::Formatter(const char *fmt) : data(fmt) {
  if (!fmt) throw std::logic_error("basic_string: construction from null is not valid");
  size = std::strlen(fmt);
  advance();
}

void Formatter::advance() { copy_literal(data, pos, size, text); }

FormatSpec Formatter::next_spec() { return read_conversion(data, pos, size); }

std::string Formatter::finish() const {
  if (pos < size) throw format_error("Too few arguments for format");
  return text.str();
}

}  // namespace format_detail

}  // namespace Qel
