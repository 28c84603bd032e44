#include "strings/lexical.h"

#include <cstring>
#include <stdexcept>

namespace Qel {

lexical_error::lexical_error(const std::string &message) : std::runtime_error(message) {}
lexical_error::~lexical_error() = default;

format_mismatch::format_mismatch(const std::string &message) : lexical_error(message) {}
format_mismatch::~format_mismatch() = default;

FormatSpec::FormatSpec(const char *conversion) { parse(conversion); }

void FormatSpec::apply(std::ostream &stream) const {
  std::ios_base::fmtflags flags{};
  if (uppercase) flags |= std::ios_base::uppercase;
  if (showpos) flags |= std::ios_base::showpos;
  if (showpoint) flags |= std::ios_base::showpoint;
  if (showbase) flags |= std::ios_base::showbase;
  if (fill == '0')
    flags |= std::ios_base::internal;
  else
    flags |= (align == RIGHT ? std::ios_base::right : std::ios_base::left);
  if (float_mode == SCIENTIFIC)
    flags |= std::ios_base::scientific;
  else if (float_mode == FIXED)
    flags |= std::ios_base::fixed;
  if (base == 16)
    flags |= std::ios_base::hex;
  else if (base == 8)
    flags |= std::ios_base::oct;
  else
    flags |= std::ios_base::dec;
  stream.flags(flags);
  stream.fill(static_cast<char>(fill));
  stream.width(width);
  stream.precision(precision);
}

LexicalBuffer::LexicalBuffer(const FormatSpec &s) : spec(s) {}

LexicalBuffer::LexicalBuffer(const std::string &t, const FormatSpec &s) : spec(s), filled(true), text(t) {}

namespace {

// The fill character as UTF-8, so that a fill beyond ASCII stays one whole character.
std::size_t encode_fill(char32_t c, char *out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

namespace lexical_detail {

void append_padded(std::string &out, const FormatSpec &spec, const char *text, std::size_t length) {
  if (length >= spec.width) {
    out.append(text, length);
    return;
  }
  const std::size_t missing = spec.width - length;
  if (spec.align == FormatSpec::LEFT) out.append(text, length);
  char code[4];
  const std::size_t code_length = encode_fill(spec.fill, code);
  if (code_length == 1)
    out.append(missing, code[0]);
  else
    for (std::size_t i = 0; i < missing; ++i) out.append(code, code_length);
  if (spec.align != FormatSpec::LEFT) out.append(text, length);
}

}  // namespace lexical_detail

void LexicalBuffer::set_text(const std::string &t) { set_text(std::string(t)); }

void LexicalBuffer::set_text(std::string &&t) {
  if (t.size() < spec.width) {
    std::string padded;
    lexical_detail::append_padded(padded, spec, t.data(), t.size());
    t = std::move(padded);
  }
  text = std::move(t);
  filled = true;
}

const std::string &LexicalBuffer::get_text() const {
  if (!filled) throw lexical_error("conversion not performed");
  return text;
}

void LexicalBuffer::write_text(const char *t, std::size_t length) { set_text(std::string(t, length)); }

namespace {

template <unsigned Base, typename U>
char *put_digits(char *p, U v, const char *digits) {
  do {
    *--p = digits[v % Base];
    v /= Base;
  } while (v);
  return p;
}

// Two decimal digits per division: half the divisions of one at a time.
template <typename U>
char *put_decimal(char *p, U v) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    *--p = pairs[pair + 1];
    *--p = pairs[pair];
  }
  if (v >= 10) {
    const auto pair = static_cast<unsigned>(v) * 2;
    *--p = pairs[pair + 1];
    *--p = pairs[pair];
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

template <typename U>
char *put_digits(char *p, U v, const char *digits, unsigned base) {
  do {
    *--p = digits[v % base];
    v /= base;
  } while (v);
  return p;
}

}  // namespace

namespace lexical_detail {

// Built backwards in a scratch array: digits, zero fill, prefix, sign.
template <typename U>
void append_integer(std::string &out, const FormatSpec &spec, U magnitude, bool negative, unsigned bits) {
  if (spec.kind == FormatSpec::CHARACTER) {
    char c = static_cast<char>(magnitude & 0xFF);
    if (negative) c = static_cast<char>((~magnitude + 1) & 0xFF);
    append_padded(out, spec, &c, 1);
    return;
  }
  unsigned base = spec.base == 0 ? 10 : spec.base;
  if (base < 2 || base > 16) base = 10;
  const char *digits = spec.uppercase ? "0123456789ABCDEF" : "0123456789abcdef";

  std::size_t scratch_size = bits + 3;
  if (spec.width > scratch_size) scratch_size = spec.width;
  char local[67];
  std::string heap;
  char *scratch = local;
  if (scratch_size > sizeof(local)) {
    heap.resize(scratch_size);
    scratch = heap.data();
  }
  char *end = scratch + scratch_size;
  char *p = end;
  // Constant divisors for the usual bases turn the divisions into multiplications.
  switch (base) {
  case 10: p = put_decimal(p, magnitude); break;
  case 16: p = put_digits<16>(p, magnitude, digits); break;
  case 8: p = put_digits<8>(p, magnitude, digits); break;
  case 2: p = put_digits<2>(p, magnitude, digits); break;
  default: p = put_digits(p, magnitude, digits, base); break;
  }

  char sign = negative ? '-' : (spec.showpos ? '+' : 0);
  std::size_t prefix_length = 0;
  if (spec.showbase && base != 10) prefix_length = base == 8 ? 1 : 2;
  if (spec.fill == '0') {
    std::size_t counted = static_cast<std::size_t>(end - p) + (sign ? 1 : 0) + prefix_length;
    while (counted < spec.width) {
      *--p = '0';
      ++counted;
    }
  }
  if (spec.showbase && magnitude != 0) {
    if (base == 16) {
      *--p = spec.uppercase ? 'X' : 'x';
      *--p = '0';
    } else if (base == 2) {
      *--p = spec.uppercase ? 'B' : 'b';
      *--p = '0';
    } else if (base == 8) {
      *--p = '0';
    }
  }
  if (sign) *--p = sign;
  append_padded(out, spec, p, static_cast<std::size_t>(end - p));
}

template void append_integer(std::string &, const FormatSpec &, unsigned char, bool, unsigned);
template void append_integer(std::string &, const FormatSpec &, unsigned short, bool, unsigned);
template void append_integer(std::string &, const FormatSpec &, unsigned int, bool, unsigned);
template void append_integer(std::string &, const FormatSpec &, unsigned long, bool, unsigned);
template void append_integer(std::string &, const FormatSpec &, unsigned long long, bool, unsigned);

}  // namespace lexical_detail

template <typename U>
void LexicalBuffer::write_integer(U magnitude, bool negative, unsigned bits) {
  std::string t;
  lexical_detail::append_integer(t, spec, magnitude, negative, bits);
  text = std::move(t);
  filled = true;
}


namespace {

template <typename T>
std::make_unsigned_t<T> magnitude_of(T value) {
  using U = std::make_unsigned_t<T>;
  // Negating in the unsigned type keeps the most negative value exact.
  if constexpr (std::is_signed_v<T>)
    return value < 0 ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value);
  else
    return value;
}

template <typename T>
bool is_negative(T value) {
  if constexpr (std::is_signed_v<T>)
    return value < 0;
  else
    return false;
}

}  // namespace

#define QEL_WRITE_INTEGER(T)                                                        \
  void LexicalBuffer::write(T value) {                                                \
    write_integer(magnitude_of(value), is_negative(value), sizeof(T) * 8);            \
  }

QEL_WRITE_INTEGER(short)
QEL_WRITE_INTEGER(unsigned short)
QEL_WRITE_INTEGER(int)
QEL_WRITE_INTEGER(unsigned int)
QEL_WRITE_INTEGER(long)
QEL_WRITE_INTEGER(unsigned long)
QEL_WRITE_INTEGER(long long)
QEL_WRITE_INTEGER(unsigned long long)
#undef QEL_WRITE_INTEGER

void LexicalBuffer::write(char value) {
  if (spec.kind == FormatSpec::NUMERIC) {
    signed char s = static_cast<signed char>(value);
    write_integer(magnitude_of(s), s < 0, 8);
  } else {
    write_text(&value, 1);
  }
}

void LexicalBuffer::write(signed char value) {
  if (spec.kind == FormatSpec::CHARACTER)
    write_text(reinterpret_cast<const char *>(&value), 1);
  else
    write_integer(magnitude_of(value), value < 0, 8);
}

void LexicalBuffer::write(unsigned char value) {
  if (spec.kind == FormatSpec::CHARACTER)
    write_text(reinterpret_cast<const char *>(&value), 1);
  else
    write_integer(value, false, 8);
}

void LexicalBuffer::write(bool value) {
  if (spec.kind == FormatSpec::STRING)
    set_text(value ? "true" : "false");
  else
    set_text(value ? "1" : "0");
}

namespace {

void refuse_numeric(const FormatSpec &spec) {
  if (spec.kind == FormatSpec::NUMERIC) throw format_mismatch("string conversion with numeric format");
}

// A null pointer is refused as the string construction refuses it; not every standard
// library checks, so the test is made here, before the kind is looked at.
void refuse_null(const char *value) {
  if (!value) throw std::logic_error("basic_string: construction from null is not valid");
}

}  // namespace

void LexicalBuffer::write(const std::string &value) {
  refuse_numeric(spec);
  set_text(value);
}

void LexicalBuffer::write(const char *value) {
  refuse_null(value);
  std::string s(value);
  refuse_numeric(spec);
  set_text(std::move(s));
}

namespace lexical_detail {

void append_string(std::string &out, const FormatSpec &spec, const char *text, std::size_t length) {
  refuse_numeric(spec);
  append_padded(out, spec, text, length);
}

void append_c_string(std::string &out, const FormatSpec &spec, const char *text) {
  refuse_null(text);
  append_string(out, spec, text, std::strlen(text));
}

}  // namespace lexical_detail

void LexicalBuffer::write(const void *value) {
  auto address = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value));
  write_integer(magnitude_of(address), address < 0, 64);
}

}  // namespace Qel
