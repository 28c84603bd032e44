/*
 * Turns values into the stored text of a LexicalBuffer, following its FormatSpec. Integers are
 * laid out straight into a TextBuilder in one pass: room for the worst case first, then padding,
 * sign, base prefix, zero fill and digits, with the end set last. Strings, characters and booleans
 * end in set_text, which pads them to the width. Every path sets text together with filled, and
 * get_text refuses to answer until one has run. FormatSpec::apply carries the same spec onto a
 * std::ostream, for types that are written through their stream inserter.
 */
#include "strings/lexical.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace Qel {

lexical_error::lexical_error(const std::string &message) : std::runtime_error(message) {}
lexical_error::~lexical_error() = default;

format_mismatch::format_mismatch(const std::string &message) : lexical_error(message) {}
format_mismatch::~format_mismatch() = default;

FormatSpec::FormatSpec(const char *conversion) { parse(conversion); }

// The flags start from nothing, so any flag already set on the stream is dropped, not merged.
void FormatSpec::apply(std::ostream &stream) const {
  std::ios_base::fmtflags flags{};
  if (uppercase) flags |= std::ios_base::uppercase;
  if (showpos) flags |= std::ios_base::showpos;
  if (showpoint) flags |= std::ios_base::showpoint;
  if (showbase) flags |= std::ios_base::showbase;
  // A '0' fill selects internal adjustment, so the zeros go between the sign or base and the
  // digits, and the alignment field is not consulted.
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
  // Example: U+00B7 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x37 = 0xB7, two bytes.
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

// Writes count fill characters at p; the position after them.
char *put_fill(char *p, char32_t fill, std::size_t count) {
  // An ASCII fill is a single byte, so one memset writes every copy.
  if (fill < 0x80) {
    std::memset(p, static_cast<int>(fill), count);
    return p + count;
  }
  char code[4];
  // A wider fill is encoded once and then copied count times, code_length bytes apart.
  const std::size_t code_length = encode_fill(fill, code);
  for (std::size_t i = 0; i < count; ++i, p += code_length) std::memcpy(p, code, code_length);
  return p;
}

char *put(char *p, const char *text, std::size_t length) {
  if (length) std::memcpy(p, text, length);
  return p + length;
}

// Room for a text of this length padded with missing fill characters of up to four bytes.
char *room_for(lexical_detail::TextBuilder &out, std::size_t length, std::size_t missing) {
  // Four bytes per fill character covers the longest UTF-8 encoding; the callers then close with
  // set_end at the position actually reached.
  return out.room(length + 4 * missing);
}

}  // namespace

namespace lexical_detail {

void append_padded(TextBuilder &out, const FormatSpec &spec, const char *text, std::size_t length) {
  // Text as wide as the width, or wider, is appended unchanged and never cut. Example: width 5 and
  // "abc" leave missing = 2, giving "  abc" right-aligned and "abc  " left-aligned.
  if (length >= spec.width) {
    out.append(text, length);
    return;
  }
  const std::size_t missing = spec.width - length;
  char *p = room_for(out, length, missing);
  if (spec.align == FormatSpec::LEFT) p = put(p, text, length);
  p = put_fill(p, spec.fill, missing);
  if (spec.align != FormatSpec::LEFT) p = put(p, text, length);
  out.set_end(p);
}

}  // namespace lexical_detail

void LexicalBuffer::set_text(const std::string &t) { set_text(std::string(t)); }

// Text is padded only when it is shorter than the width. It is then moved in, and filled is set,
// so get_text accepts it.
void LexicalBuffer::set_text(std::string &&t) {
  if (t.size() < spec.width) {
    lexical_detail::TextBuilder padded;
    lexical_detail::append_padded(padded, spec, t.data(), t.size());
    t.assign(padded.data(), padded.size());
  }
  text = std::move(t);
  filled = true;
}

const std::string &LexicalBuffer::get_text() const {
  // A buffer built for writing stays unfilled until a write or set_text succeeds.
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
  // Digits are written backwards from p. Example: 1234 gives pair 34 ('3','4'), leaving v = 12,
  // which the v >= 10 branch writes as '1','2'.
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

// How many digits v has in base; at least one.
template <typename U>
std::size_t count_digits(U v, unsigned base) {
  // The bit width gives exact digit counts for the power-of-two bases. Example: 255 has 8 bits,
  // giving (8 + 3) / 4 = 2 hex digits. Zero has width 0 and counts as one digit.
  const auto bits = static_cast<std::size_t>(std::bit_width(v));
  if (bits == 0) return 1;
  switch (base) {
  case 16: return (bits + 3) / 4;
  case 8: return (bits + 2) / 3;
  case 2: return bits;
  case 10: {
    static constexpr std::uint64_t powers[] = {
        1ULL,           10ULL,           100ULL,           1000ULL,           10000ULL,
        100000ULL,      1000000ULL,      10000000ULL,      100000000ULL,      1000000000ULL,
        10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
        1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
        10000000000000000000ULL};
    // bits * log10(2) guesses the count of 2^(bits-1) exactly; one power decides the rest.
    const std::size_t guess = bits * 1233 >> 12;
    // Example: 1000 has 10 bits, and 10 * 1233 >> 12 = 3. Since 1000 >= powers[3], the count is 4.
    // For 999 the guess is also 3, but the test fails, leaving 3.
    return guess + (v >= powers[guess] ? 1 : 0);
  }
  default: {
    // Other bases count by repeated division.
    std::size_t count = 0;
    do {
      ++count;
      v /= base;
    } while (v);
    return count;
  }
  }
}

}  // namespace

namespace lexical_detail {

// Padding, sign, prefix, zero fill and digits are each written once, in place.
template <typename U>
void append_integer(TextBuilder &out, const FormatSpec &spec, U magnitude, bool negative) {
  if (spec.kind == FormatSpec::CHARACTER) {
    // The character is the value's low byte. For a negative value the two's complement of the
    // magnitude restores the original byte: magnitude 1 gives ~1 + 1, which masks to 0xFF.
    char c = static_cast<char>(magnitude & 0xFF);
    if (negative) c = static_cast<char>((~magnitude + 1) & 0xFF);
    append_padded(out, spec, &c, 1);
    return;
  }
  unsigned base = spec.base == 0 ? 10 : spec.base;
  // Bases outside 2 to 16 fall back to 10, so the digit table is never indexed past 'f'.
  if (base < 2 || base > 16) base = 10;
  const char *digits = spec.uppercase ? "0123456789ABCDEF" : "0123456789abcdef";

  const std::size_t digit_count = count_digits(magnitude, base);

  const char sign = negative ? '-' : (spec.showpos ? '+' : 0);
  // The prefix shown: '0', then a letter but for octal.
  std::size_t prefix_length = 0;
  char prefix_letter = 0;
  // A zero value shows no prefix, even with showbase.
  if (spec.showbase && magnitude != 0) {
    if (base == 16) {
      prefix_letter = spec.uppercase ? 'X' : 'x';
      prefix_length = 2;
    } else if (base == 2) {
      prefix_letter = spec.uppercase ? 'B' : 'b';
      prefix_length = 2;
    } else if (base == 8) {
      prefix_length = 1;
    }
  }
  // Zero fill counts a prefix wherever the base has one, even for zero, which shows none.
  std::size_t zeros = 0;
  if (spec.fill == '0') {
    // Example: width 8, hexadecimal, showbase and 255. Counted is 2 + 2 = 4, so zeros = 4, giving
    // "0x0000ff".
    const std::size_t counted_prefix = spec.showbase && base != 10 ? (base == 8 ? 1 : 2) : 0;
    const std::size_t counted = digit_count + (sign ? 1 : 0) + counted_prefix;
    if (counted < spec.width) zeros = spec.width - counted;
  }
  const std::size_t length = (sign ? 1 : 0) + prefix_length + zeros + digit_count;
  const std::size_t missing = length < spec.width ? spec.width - length : 0;

  char *p = room_for(out, length, missing);
  // Padding goes before the sign when right-aligned and after the digits when left-aligned.
  if (missing && spec.align != FormatSpec::LEFT) p = put_fill(p, spec.fill, missing);
  if (sign) *p++ = sign;
  if (prefix_length) *p++ = '0';
  if (prefix_letter) *p++ = prefix_letter;
  if (zeros) p = put_fill(p, '0', zeros);
  // Digits are made last first, so they go straight to their place from its end. Constant
  // divisors for the usual bases turn the divisions into multiplications.
  switch (base) {
  // Each digit writer is given the end of the digit run and returns its start, which is not needed
  // here.
  case 10: put_decimal(p + digit_count, magnitude); break;
  case 16: put_digits<16>(p + digit_count, magnitude, digits); break;
  case 8: put_digits<8>(p + digit_count, magnitude, digits); break;
  case 2: put_digits<2>(p + digit_count, magnitude, digits); break;
  default: put_digits(p + digit_count, magnitude, digits, base); break;
  }
  p += digit_count;
  if (missing && spec.align == FormatSpec::LEFT) p = put_fill(p, spec.fill, missing);
  out.set_end(p);
}

template void append_integer(TextBuilder &, const FormatSpec &, unsigned char, bool);
template void append_integer(TextBuilder &, const FormatSpec &, unsigned short, bool);
template void append_integer(TextBuilder &, const FormatSpec &, unsigned int, bool);
template void append_integer(TextBuilder &, const FormatSpec &, unsigned long, bool);
template void append_integer(TextBuilder &, const FormatSpec &, unsigned long long, bool);

}  // namespace lexical_detail

template <typename U>
void LexicalBuffer::write_integer(U magnitude, bool negative) {
  lexical_detail::TextBuilder t;
  lexical_detail::append_integer(t, spec, magnitude, negative);
  // The text from append_integer is already padded, so it replaces text directly rather than going
  // through set_text.
  text.assign(t.data(), t.size());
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
    write_integer(magnitude_of(value), is_negative(value));            \
  }

// Each integer type gets a write that splits the value into magnitude and sign for write_integer.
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
  // Under a numeric format a plain char is read as signed char, so byte 0xFF prints as -1 whatever
  // the signedness of char. Any other kind stores the single character.
  if (spec.kind == FormatSpec::NUMERIC) {
    signed char s = static_cast<signed char>(value);
    write_integer(magnitude_of(s), s < 0);
  } else {
    write_text(&value, 1);
  }
}

void LexicalBuffer::write(signed char value) {
  // Only the character kind writes signed and unsigned char as characters; the default string kind
  // prints them as numbers, unlike plain char.
  if (spec.kind == FormatSpec::CHARACTER)
    write_text(reinterpret_cast<const char *>(&value), 1);
  else
    write_integer(magnitude_of(value), value < 0);
}

void LexicalBuffer::write(unsigned char value) {
  if (spec.kind == FormatSpec::CHARACTER)
    write_text(reinterpret_cast<const char *>(&value), 1);
  else
    write_integer(value, false);
}

void LexicalBuffer::write(bool value) {
  // Only the string kind gives the words; the numeric and character kinds give "1" or "0".
  if (spec.kind == FormatSpec::STRING)
    set_text(value ? "true" : "false");
  else
    set_text(value ? "1" : "0");
}

namespace {

void refuse_numeric(const FormatSpec &spec) {
  // Strings are refused only under the numeric kind; the character kind accepts them.
  if (spec.kind == FormatSpec::NUMERIC) throw format_mismatch("string conversion with numeric format");
}

// A null pointer is refused as the string construction refuses it; not every standard
// library checks, so the test is made here, before the kind is looked at.
void refuse_null(const char *value) {
  // The exception type and message are those of std::logic_error, so callers catch it as that.
  if (!value) throw std::logic_error("basic_string: construction from null is not valid");
}

}  // namespace

void LexicalBuffer::write(const std::string &value) {
  refuse_numeric(spec);
  set_text(value);
}

void LexicalBuffer::write(const char *value) {
  // The null check and the string construction come before the kind check, so a null pointer
  // raises logic_error even under a numeric format.
  refuse_null(value);
  std::string s(value);
  refuse_numeric(spec);
  set_text(std::move(s));
}

namespace lexical_detail {

void append_string(TextBuilder &out, const FormatSpec &spec, const char *text, std::size_t length) {
  // Refusals match LexicalBuffer::write of a string, so appending a value and storing it
  // separately fail alike.
  refuse_numeric(spec);
  append_padded(out, spec, text, length);
}

void append_c_string(TextBuilder &out, const FormatSpec &spec, const char *text) {
  refuse_null(text);
  append_string(out, spec, text, std::strlen(text));
}

}  // namespace lexical_detail

void LexicalBuffer::write(const void *value) {
  // The address is converted to a signed 64-bit value, so one with its top bit set is written as a
  // minus sign followed by its magnitude.
  auto address = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value));
  write_integer(magnitude_of(address), address < 0);
}

}  // namespace Qel
