// Floating-point text: our own digit procedure in long double, not the C library's.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "strings/lexical.h"

namespace Qel {

namespace {

// 10^r for the rounding term; up to 10^27 the powers are exact in long double, so the table
// gives what powl gives, without its cost on every conversion.
long double power_of_ten(std::int64_t r) {
  static const long double table[] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (r >= 0 && r < static_cast<std::int64_t>(sizeof(table) / sizeof(table[0]))) return table[r];
  return powl(10.0L, static_cast<long double>(r));
}

// The integer part of v. The plain conversion switches the x87 rounding mode on every call;
// fisttp (SSE3, on every x86-64 this runs on) truncates without touching it.
inline int truncate(long double v) {
#if defined(__x86_64__)
  int result;
  __asm__("fisttpl %0" : "=m"(result) : "t"(v) : "st");
  return result;
#else
  return static_cast<int>(v);
#endif
}

}  // namespace

void LexicalBuffer::write(float value) { write_floating(value); }
void LexicalBuffer::write(double value) { write_floating(value); }
void LexicalBuffer::write(long double value) { write_floating(value); }

void LexicalBuffer::write_floating(long double value) {
  if (spec.kind == FormatSpec::CHARACTER)
    throw format_mismatch("floating-point conversion with character format");

  if (std::isnan(value) || std::isinf(value)) {
    // Specials are padded with blanks in front, whatever the fill and alignment say.
    const char *prefix = (std::isinf(value) && value < 0) ? "-" : (spec.showpos ? "+" : "");
    std::string special = prefix;
    if (std::isnan(value))
      special += spec.uppercase ? "NAN" : "nan";
    else
      special += spec.uppercase ? "INF" : "inf";
    if (special.size() < spec.width) special.insert(0, spec.width - special.size(), ' ');
    set_text(std::move(special));
    return;
  }

  const bool negative = value < 0;  // false for negative zero, written like zero
  const char sign = negative ? '-' : (spec.showpos ? '+' : 0);
  const long double j = fabsl(value);
  const FormatSpec::FloatMode mode = spec.float_mode;

  // Decimal exponent n and mantissa m.
  std::int64_t n = 0;
  long double m = j;
  if (j >= 10) {
    long double previous = 10, power = 100;
    std::int64_t k = 1;
    while (!(power > j)) {
      previous = power;
      power *= 10;
      ++k;
    }
    n = k;
    m = j / previous;
  } else if (mode != FormatSpec::FIXED && j < 1 && j != 0) {
    long double power = 10, scaled = j;
    std::int64_t k = 1;
    while (scaled * power < 1) {
      // The smallest long doubles need powers beyond the largest finite one: fold the power
      // reached so far into the value and start again.
      if (power > LDBL_MAX / 10) {
        scaled *= power;
        power = 1;
      }
      power *= 10;
      ++k;
    }
    n = -k;
    m = scaled * power;
  }

  // Layout: R significant positions for rounding, D digit characters, I of them before the
  // point, Z leading zeros not taken from m, X exponent form.
  const std::int64_t p = spec.precision;
  std::int64_t r, d, i, z = 0, s = 0;
  bool x = false;
  if (mode == FormatSpec::FIXED) {
    i = j >= 10 ? n + 1 : 1;
    r = i + p;
    d = r;
  } else if (mode == FormatSpec::SCIENTIFIC) {
    x = true;
    i = 1;
    r = p + 1;
    d = r;
  } else {
    s = p ? p : 1;
    x = n < -4 || n >= s;
    if (x) {
      i = 1;
    } else if (n < 0) {
      i = 1;
      z = -n;
    } else {
      i = n + 1;
    }
    r = s;
    d = z + s;
  }

  long double v = m + 5 / power_of_ten(r);
  if (v >= 10) {
    v /= 10;
    ++n;
    if (mode == FormatSpec::FIXED) {
      ++r;
      ++d;
      ++i;
    } else if (mode == FormatSpec::GENERAL) {
      if (n == s) {
        x = true;
        i = 1;
        d = s;
      } else if (!x) {
        if (z > 0) {
          --z;
          --d;
        } else {
          ++i;
        }
      }
    }
  }

  // Scratch: sign, zero fill, digits, point, exponent (a sign and up to 19 digits). Small
  // conversions stay on the stack.
  const std::size_t scratch_size = static_cast<std::size_t>(d) + 32 + spec.width;
  char local[96];
  std::string heap;
  char *scratch = local;
  if (scratch_size > sizeof local) {
    heap.resize(scratch_size);
    scratch = heap.data();
  }
  // The body starts after room for the sign and the zero fill.
  char *const body = scratch + 1 + spec.width;
  char *out = body;
  for (std::int64_t pos = 0; pos < d; ++pos) {
    if (pos == i) *out++ = '.';
    if (z > 0) {
      *out++ = '0';
      --z;
      continue;
    }
    int digit = truncate(v);
    if (digit < 0) digit = 0;
    if (digit > 9) digit = 9;
    *out++ = static_cast<char>('0' + digit);
    v = (v - digit) * 10;
  }
  if (i >= d) {
    if (spec.showpoint) *out++ = '.';
  } else if (mode == FormatSpec::GENERAL && !spec.showpoint) {
    while (out[-1] == '0') --out;
    if (out[-1] == '.') --out;
  }

  if (x) {
    *out++ = spec.uppercase ? 'E' : 'e';
    *out++ = n < 0 ? '-' : '+';
    std::uint64_t e = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e);
    if (count < 2) digits[count++] = '0';
    while (count) *out++ = digits[--count];
  }

  char *start = body;
  std::size_t length = static_cast<std::size_t>(out - body) + (sign ? 1 : 0);
  if (spec.fill == '0')
    for (; length < spec.width; ++length) *--start = '0';
  if (sign) *--start = sign;
  write_text(start, static_cast<std::size_t>(out - start));
}

}  // namespace Qel
