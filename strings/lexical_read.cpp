// Strict readers: the whole text is the value, or a lexical_error quoting the text.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "strings/format.h"
#include "strings/lexical.h"

namespace Qel {

namespace {

[[noreturn]] void fail(const char *message, const std::string &text) {
  throw lexical_error(format(message, text));
}

template <typename U>
[[noreturn]] void fail(const char *message, const std::string &text, U number) {
  throw lexical_error(format(message, text, number));
}

// A letter's value is 10 or more, refused in any base up to 10 whatever it is.
template <unsigned Base>
unsigned digit_value(char c) {
  unsigned d = static_cast<unsigned char>(c) - unsigned('0');
  if (Base != 0 && Base <= 10) return d;
  if (d < 10) return d;
  unsigned letter = (static_cast<unsigned char>(c) | 0x20u) - unsigned('a');
  return letter < 6 ? letter + 10 : 99;
}

// Eight decimal digits a word at a time, the first digit in the lowest byte.
constexpr bool words_of_digits = std::endian::native == std::endian::little;

bool is_eight_digits(std::uint64_t word) {
  return ((word & 0xF0F0F0F0F0F0F0F0u) | (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
         0x3333333333333333u;
}

std::uint64_t load_word(const char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The first count (0 to 8) bytes of the word moved behind leading '0's. The shift is made
// in two halves, as one by the whole width is undefined.
std::uint64_t first_digits(std::uint64_t word, std::size_t count) {
  const auto half = static_cast<unsigned>(4 * (8 - count));
  const std::uint64_t kept = ~std::uint64_t(0) << half << half;
  return (word << half << half) | (0x3030303030303030u & ~kept);
}

// Pairs, then quadruples, then the whole: three multiplications for eight digits.
std::uint32_t eight_digits_value(std::uint64_t word) {
  word -= 0x3030303030303030u;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(word * 10000 + (word >> 32));
}

// The digits [p, end) in a base fixed at compile time (Base 0: the run-time base). The
// magnitude is built in the unsigned type against the largest value T can take, so overflow
// is found without overflowing; as many digits as can never overflow go unchecked.
template <typename U>
constexpr std::size_t digits_that_fit(U limit, unsigned base) {
  std::size_t count = 0;
  for (U room = limit; room >= base; room = static_cast<U>(room / base)) ++count;
  return count;
}

template <typename T, unsigned Base>
std::make_unsigned_t<T> parse_digits(const char *p, const char *end, const std::string &text,
                                     unsigned runtime_base = Base) {
  using U = std::make_unsigned_t<T>;
  constexpr U limit = static_cast<U>(std::numeric_limits<T>::max());
  constexpr unsigned bits = sizeof(T) * 8;
  constexpr std::size_t fixed_safe_digits = Base ? digits_that_fit(limit, Base) : 0;
  const unsigned base = Base ? Base : runtime_base;
  const std::size_t safe_digits = Base ? fixed_safe_digits : digits_that_fit(limit, base);
  const U cutoff = static_cast<U>(limit / base);
  const unsigned last_digit = static_cast<unsigned>(limit % base);

  U value = 0;
  const char *safe_end = static_cast<std::size_t>(end - p) > safe_digits ? p + safe_digits : end;
  // Eight to sixteen digits as two words, the first holding what the second leaves: no
  // branch on the count, which varies from text to text.
  if constexpr (words_of_digits && Base == 10 && fixed_safe_digits >= 8) {
    const auto count = static_cast<std::size_t>(safe_end - p);
    if (count >= 8 && count <= 16) {
      const std::uint64_t high = first_digits(load_word(p), count - 8);
      const std::uint64_t low = load_word(safe_end - 8);
      if (is_eight_digits(high) && is_eight_digits(low)) {
        value = static_cast<U>(U(eight_digits_value(high)) * 100000000u + eight_digits_value(low));
        p = safe_end;
      }
    }
  }
  for (; p != safe_end; ++p) {
    unsigned digit = digit_value<Base>(*p);
    if (digit >= base) fail("conversion of '%s' to integer (base-%d)", text, base);
    value = static_cast<U>(value * base + digit);
  }
  for (; p != end; ++p) {
    unsigned digit = digit_value<Base>(*p);
    if (digit >= base) fail("conversion of '%s' to integer (base-%d)", text, base);
    if (value > cutoff || (value == cutoff && digit > last_digit))
      fail("conversion of '%s' to %d-bit integer", text, bits);
    value = static_cast<U>(value * base + digit);
  }
  return value;
}

// Reads an integer of type T from text under the given base (0: from the prefix). The
// magnitude is built in the unsigned type against the largest value the type can take,
// so overflow is found without overflowing.
template <typename T>
T parse_integer(const std::string &text, unsigned spec_base) {
  using U = std::make_unsigned_t<T>;
  if (text.empty()) throw lexical_error("conversion of '' to integer");
  const char *p = text.data();
  const char *end = p + text.size();
  bool negative = false;
  if (*p == '-') {
    if constexpr (std::is_unsigned_v<T>) fail("conversion of '%s' to unsigned integer", text);
    negative = true;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  if (p == end) fail("conversion of '%s' to integer", text);

  unsigned base = spec_base;
  if (base == 0) {
    if (*p == '0') {
      if (p + 1 == end) return 0;
      char next = p[1];
      if (next == 'x' || next == 'X') {
        base = 16;
        p += 2;
      } else if (next == 'b' || next == 'B') {
        base = 2;
        p += 2;
      } else {
        base = 8;
        ++p;
      }
    } else {
      base = 10;
    }
  }

  U value;
  switch (base) {
  case 10: value = parse_digits<T, 10>(p, end, text); break;
  case 16: value = parse_digits<T, 16>(p, end, text); break;
  case 8: value = parse_digits<T, 8>(p, end, text); break;
  case 2: value = parse_digits<T, 2>(p, end, text); break;
  default: value = parse_digits<T, 0>(p, end, text, base); break;
  }
  if (negative) return static_cast<T>(-static_cast<T>(value));
  return static_cast<T>(value);
}

long double parse_floating(const std::string &t) {
  if (t.empty()) throw lexical_error("conversion of '' to floating-point");
  const char *p = t.data();
  const char *end = p + t.size();
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
    if (p == end) fail("conversion of '%s' to floating-point", t);
  }

  // While the digits fit 64 bits the long double accumulator would be exact: keep them in an
  // integer, which is faster and gives the same value.
  std::uint64_t whole = 0;
  bool exact = true;
  long double accumulator = 0;
  // 64 bits: a scale of many fraction digits plus a large exponent cannot overflow it.
  std::int64_t scale = 0;
  bool point = false;
  for (; p != end; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      if (exact && whole < UINT64_MAX / 10 - 1) {
        whole = whole * 10 + static_cast<unsigned>(c - '0');
      } else {
        if (exact) accumulator = static_cast<long double>(whole);
        exact = false;
        accumulator = accumulator * 10 + (c - '0');
      }
      if (point) --scale;
    } else if (c == '.') {
      if (point) fail("conversion of '%s' to floating-point", t);
      point = true;
    } else if (c == 'e' || c == 'E') {
      scale += parse_integer<int>(std::string(p + 1, end), 10);
      break;
    } else {
      fail("conversion of '%s' to floating-point", t);
    }
  }

  if (exact) accumulator = static_cast<long double>(whole);
  // One multiplication or division per unit; a zero or infinite accumulator stays so.
  for (; scale > 0 && accumulator != 0 && !std::isinf(accumulator); --scale) accumulator *= 10;
  for (; scale < 0 && accumulator != 0; ++scale) accumulator /= 10;
  return negative ? -accumulator : accumulator;
}

}  // namespace

namespace lexical_detail {

template <typename T>
void read_text(const std::string &text, const FormatSpec &spec, T &value) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (spec.kind == FormatSpec::NUMERIC) throw format_mismatch("string conversion with numeric format");
    value = text;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (text == "1" || text == "true" || text == "yes" || text == "on")
      value = true;
    else if (text == "0" || text == "false" || text == "no" || text == "off")
      value = false;
    else if (text.empty())
      throw lexical_error("conversion of '' to boolean");
    else
      fail("conversion of '%s' to boolean", text);
  } else if constexpr (std::is_same_v<T, char>) {
    if (spec.kind == FormatSpec::NUMERIC) {
      value = static_cast<char>(parse_integer<signed char>(text, spec.base));
      return;
    }
    if (text.empty()) throw lexical_error("conversion of '' to character");
    if (text.size() != 1) fail("conversion of '%s' to character", text);
    value = text[0];
  } else if constexpr (std::is_floating_point_v<T>) {
    value = static_cast<T>(parse_floating(text));
  } else {
    value = parse_integer<T>(text, spec.base);
  }
}

#define QEL_READ_TEXT(T) template void read_text(const std::string &, const FormatSpec &, T &);
QEL_READ_TEXT(std::string)
QEL_READ_TEXT(bool)
QEL_READ_TEXT(char)
QEL_READ_TEXT(signed char)
QEL_READ_TEXT(unsigned char)
QEL_READ_TEXT(short)
QEL_READ_TEXT(unsigned short)
QEL_READ_TEXT(int)
QEL_READ_TEXT(unsigned int)
QEL_READ_TEXT(long)
QEL_READ_TEXT(unsigned long)
QEL_READ_TEXT(long long)
QEL_READ_TEXT(unsigned long long)
QEL_READ_TEXT(float)
QEL_READ_TEXT(double)
QEL_READ_TEXT(long double)
#undef QEL_READ_TEXT

}  // namespace lexical_detail

#define QEL_READ(T) \
  void LexicalBuffer::read(T &value) const { lexical_detail::read_text(get_text(), spec, value); }
QEL_READ(std::string)
QEL_READ(bool)
QEL_READ(char)
QEL_READ(signed char)
QEL_READ(unsigned char)
QEL_READ(short)
QEL_READ(unsigned short)
QEL_READ(int)
QEL_READ(unsigned int)
QEL_READ(long)
QEL_READ(unsigned long)
QEL_READ(long long)
QEL_READ(unsigned long long)
QEL_READ(float)
QEL_READ(double)
QEL_READ(long double)
#undef QEL_READ

}  // namespace Qel
