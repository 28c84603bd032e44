// Strict readers: the whole text is the value, or a lexical_error quoting the text.
#include <cmath>
#include <cstdint>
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

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads an integer of type T from text under the given base (0: from the prefix). The
// magnitude is built in the unsigned type against the largest value the type can take,
// so overflow is found without overflowing.
template <typename T>
T parse_integer(const std::string &text, unsigned spec_base) {
  using U = std::make_unsigned_t<T>;
  constexpr unsigned bits = sizeof(T) * 8;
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

  constexpr U limit = static_cast<U>(std::numeric_limits<T>::max());
  U value = 0;
  for (; p != end; ++p) {
    unsigned digit = static_cast<unsigned>(digit_value(*p));
    if (digit >= base) fail("conversion of '%s' to integer (base-%d)", text, base);
    if (value > (limit - digit) / base) fail("conversion of '%s' to %d-bit integer", text, bits);
    value = static_cast<U>(value * base + digit);
  }
  if (negative) return static_cast<T>(-static_cast<T>(value));
  return static_cast<T>(value);
}

}  // namespace

template <typename T>
void LexicalBuffer::read_integer(T &value) const {
  value = parse_integer<T>(get_text(), spec.base);
}

void LexicalBuffer::read(signed char &value) const { read_integer(value); }
void LexicalBuffer::read(unsigned char &value) const { read_integer(value); }
void LexicalBuffer::read(short &value) const { read_integer(value); }
void LexicalBuffer::read(unsigned short &value) const { read_integer(value); }
void LexicalBuffer::read(int &value) const { read_integer(value); }
void LexicalBuffer::read(unsigned int &value) const { read_integer(value); }
void LexicalBuffer::read(long &value) const { read_integer(value); }
void LexicalBuffer::read(unsigned long &value) const { read_integer(value); }
void LexicalBuffer::read(long long &value) const { read_integer(value); }
void LexicalBuffer::read(unsigned long long &value) const { read_integer(value); }

void LexicalBuffer::read(char &value) const {
  const std::string &t = get_text();
  if (spec.kind == FormatSpec::NUMERIC) {
    value = static_cast<char>(parse_integer<signed char>(t, spec.base));
    return;
  }
  if (t.empty()) throw lexical_error("conversion of '' to character");
  if (t.size() != 1) fail("conversion of '%s' to character", t);
  value = t[0];
}

void LexicalBuffer::read(bool &value) const {
  const std::string &t = get_text();
  if (t == "1" || t == "true" || t == "yes" || t == "on")
    value = true;
  else if (t == "0" || t == "false" || t == "no" || t == "off")
    value = false;
  else if (t.empty())
    throw lexical_error("conversion of '' to boolean");
  else
    fail("conversion of '%s' to boolean", t);
}

void LexicalBuffer::read(std::string &value) const {
  const std::string &t = get_text();
  if (spec.kind == FormatSpec::NUMERIC) throw format_mismatch("string conversion with numeric format");
  value = t;
}

void LexicalBuffer::read_floating(long double &value) const {
  const std::string &t = get_text();
  if (t.empty()) throw lexical_error("conversion of '' to floating-point");
  const char *p = t.data();
  const char *end = p + t.size();
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
    if (p == end) fail("conversion of '%s' to floating-point", t);
  }

  long double accumulator = 0;
  // 64 bits: a scale of many fraction digits plus a large exponent cannot overflow it.
  std::int64_t scale = 0;
  bool point = false;
  for (; p != end; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      accumulator = accumulator * 10 + (c - '0');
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

  // One multiplication or division per unit; a zero or infinite accumulator stays so.
  for (; scale > 0 && accumulator != 0 && !std::isinf(accumulator); --scale) accumulator *= 10;
  for (; scale < 0 && accumulator != 0; ++scale) accumulator /= 10;
  value = negative ? -accumulator : accumulator;
}

void LexicalBuffer::read(float &value) const {
  long double v;
  read_floating(v);
  value = static_cast<float>(v);
}

void LexicalBuffer::read(double &value) const {
  long double v;
  read_floating(v);
  value = static_cast<double>(v);
}

void LexicalBuffer::read(long double &value) const { read_floating(value); }

}  // namespace Qel
