// Qel::format and the readers against the C library (snprintf, strtod, strtoull) on random
// input. Where our documented behaviour differs from printf's, the case is excluded by a rule
// stated beside it, never one by one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "strings/format.h"
#include "strings/lexical.h"

namespace {
namespace format_differential_test {

namespace {

std::string c_format(const std::string &fmt, auto value) {
  char text[512];
  std::snprintf(text, sizeof text, fmt.c_str(), value);
  return text;
}

std::string random_flags(std::mt19937_64 &rng, const char *allowed) {
  std::string flags;
  for (const char *f = allowed; *f; ++f)
    if (rng() % 3 == 0) flags += *f;
  return flags;
}

// Random integers of every magnitude: a random bit count, then random bits.
template <typename T>
T random_integer(std::mt19937_64 &rng) {
  using U = std::make_unsigned_t<T>;
  unsigned bits = static_cast<unsigned>(rng() % (sizeof(T) * 8 + 1));
  U value = bits == 0 ? 0 : static_cast<U>(rng() >> (64 - bits));
  return static_cast<T>(value);
}

template <typename T>
void compare_integers(std::mt19937_64 &rng, int rounds) {
  const char letters[] = "diuoxXb";
  for (int round = 0; round < rounds; ++round) {
    T value = random_integer<T>(rng);
    char letter = letters[rng() % (sizeof letters - 1)];
    bool decimal_signed = letter == 'd' || letter == 'i';
    // printf writes a negative value under u, o, x, X and b as its two's complement, we write
    // it with a sign: only non-negative values are compared there.
    if (!decimal_signed && value < 0) value = static_cast<T>(-(value + 1));
    // '+' is a flag of signed conversions only in printf; '#' is undefined for d, i and u.
    // An unsigned type under d or i is compared with printf's u.
    char c_letter = std::is_unsigned_v<T> && decimal_signed ? 'u' : letter;
    if (c_letter == 'u') decimal_signed = false;
    std::string flags = random_flags(rng, decimal_signed ? "0-+" : (c_letter == 'u' ? "0-" : "#0-"));
    unsigned width = static_cast<unsigned>(rng() % 40);
    std::string conversion = "%" + flags + (width ? std::to_string(width) : "");
    std::string ours = Qel::format(conversion + letter, value);
    std::string theirs = std::is_signed_v<T> ? c_format(conversion + "ll" + letter, static_cast<long long>(value))
                                             : c_format(conversion + "ll" + c_letter,
                                                        static_cast<unsigned long long>(value));
    ASSERT_EQ(ours, theirs) << conversion << letter << " of " << +value;
  }
}

TEST(FormatDifferential, IntegersAgreeWithSnprintf) {
  std::mt19937_64 rng(20240601);
  compare_integers<signed char>(rng, 20000);
  compare_integers<short>(rng, 20000);
  compare_integers<int>(rng, 40000);
  compare_integers<unsigned>(rng, 40000);
  compare_integers<long>(rng, 40000);
  compare_integers<unsigned long long>(rng, 40000);
}

// A random decimal of up to 15 significant digits, biased towards runs of 9s and 0s so that
// carries and trailing zeros are common. The digits are kept to judge ties.
struct Decimal {
  std::string digits;  // significant digits, no leading zero
  int exponent;        // value = 0.digits x 10^exponent
  double value;
};

Decimal random_decimal(std::mt19937_64 &rng, int min_exponent, int max_exponent) {
  Decimal d;
  int count = 1 + static_cast<int>(rng() % 15);
  int style = static_cast<int>(rng() % 4);
  for (int i = 0; i < count; ++i) {
    char c = style == 0 ? '9' : style == 1 && i > 0 ? '0' : static_cast<char>('0' + rng() % 10);
    if (i == 0 && c == '0') c = '1';
    d.digits += c;
  }
  d.exponent = min_exponent + static_cast<int>(rng() % static_cast<unsigned>(max_exponent - min_exponent + 1));
  std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
  d.value = std::strtod(text.c_str(), nullptr);
  if (rng() % 2) d.value = -d.value;
  return d;
}

// Whether rounding the decimal to `keep` significant digits is an exact tie: printf rounds the
// binary value (which lies just above or below), ours rounds ties up.
bool is_tie(const Decimal &d, long keep) {
  if (keep < 0 || keep >= static_cast<long>(d.digits.size())) return false;
  if (d.digits[static_cast<std::size_t>(keep)] != '5') return false;
  return d.digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) == std::string::npos;
}

TEST(FormatDifferential, DoublesAgreeWithSnprintf) {
  std::mt19937_64 rng(19700101);
  const char letters[] = "eEfFgG";
  int compared = 0;
  for (int round = 0; round < 150000; ++round) {
    // Normal doubles only: subnormals hold fewer than 15 significant digits.
    Decimal d = random_decimal(rng, -300, 300);
    char letter = letters[rng() % (sizeof letters - 1)];
    char lower = static_cast<char>(letter | 0x20);
    if (lower == 'f') d = random_decimal(rng, -16, 15);  // %f: magnitudes below 1e15
    double j = std::fabs(d.value);
    long precision = static_cast<long>(rng() % 16);
    // Significant digits the conversion keeps (x = position of the leading digit).
    long x = d.exponent - 1;
    long keep = lower == 'e' ? precision + 1 : lower == 'g' ? (precision ? precision : 1) : x + 1 + precision;
    if (keep > 15) continue;                      // beyond what our digit procedure computes exactly
    if (is_tie(d, keep)) continue;                // ties round up
    if (lower == 'f' && j >= 1e15) continue;
    if (lower == 'g') {
      // Just below a power of ten, the carry of our rounding keeps the exponent form that the
      // value had before it (the float 0.0001 gives "1e-04"); printf decides after rounding.
      std::string rounded = c_format("%." + std::to_string((precision ? precision : 1) - 1) + "e", j);
      if (rounded.rfind("1", 0) == 0 && rounded.find_first_not_of("0.", 1) == rounded.find('e') &&
          std::strtod(rounded.c_str(), nullptr) > j)
        continue;
    }
    std::string flags = random_flags(rng, "#0-+");
    unsigned width = static_cast<unsigned>(rng() % 30);
    std::string conversion = "%" + flags + (width ? std::to_string(width) : "") + "." + std::to_string(precision) + letter;
    ASSERT_EQ(Qel::format(conversion, d.value), c_format(conversion, d.value))
        << conversion << " of 0." << d.digits << "e" << d.exponent;
    ++compared;
  }
  EXPECT_GT(compared, 50000);
}

// A random decimal text of up to 17 significant digits in the forms the reader takes.
std::string random_float_text(std::mt19937_64 &rng) {
  std::string text;
  int sign = static_cast<int>(rng() % 3);
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  int count = 1 + static_cast<int>(rng() % 17);
  int point = static_cast<int>(rng() % static_cast<unsigned>(count + 1));
  for (int i = 0; i < count; ++i) {
    if (i == point) text += '.';
    text += static_cast<char>('0' + rng() % 10);
  }
  if (rng() % 4) {
    text += rng() % 2 ? 'e' : 'E';
    int exponent = static_cast<int>(rng() % 680) - 340;
    if (exponent >= 0 && rng() % 2) text += '+';
    text += std::to_string(exponent);
  }
  return text;
}

bool within_one_ulp(double a, double b) {
  return a == b || std::nextafter(a, b) == b;
}

TEST(ReadDifferential, FloatsAgreeWithStrtodWithinOneUlp) {
  std::mt19937_64 rng(42);
  for (int round = 0; round < 200000; ++round) {
    std::string text = random_float_text(rng);
    double theirs = std::strtod(text.c_str(), nullptr);
    double ours = Qel::lexical_cast<double>(text);
    ASSERT_TRUE(within_one_ulp(ours, theirs)) << text << ": " << ours << " vs " << theirs;
    float ours_f = Qel::lexical_cast<float>(text);
    float theirs_f = std::strtof(text.c_str(), nullptr);
    ASSERT_TRUE(ours_f == theirs_f || std::nextafter(ours_f, theirs_f) == theirs_f) << text;
  }
}

// Integers: the magnitude is checked against strtoull; the most negative value of a signed
// type is refused as an overflow, as documented.
template <typename T>
void compare_integer_reading(std::mt19937_64 &rng, int rounds) {
  constexpr unsigned bits = sizeof(T) * 8;
  const unsigned bases[] = {2, 8, 10, 16};
  const unsigned long long max = static_cast<unsigned long long>(std::numeric_limits<T>::max());
  for (int round = 0; round < rounds; ++round) {
    unsigned base = bases[rng() % 4];
    std::string digits;
    int count = 1 + static_cast<int>(rng() % (bits + 3));
    for (int i = 0; i < count; ++i) digits += "0123456789abcdef"[rng() % base];
    bool negative = std::is_signed_v<T> && rng() % 2;
    std::string text = (negative ? "-" : "") + digits;

    errno = 0;
    unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, static_cast<int>(base));
    bool overflow = errno == ERANGE || magnitude > max;
    const char *letter = base == 2 ? "b" : base == 8 ? "o" : base == 10 ? "d" : "x";
    try {
      T value = Qel::lexical_cast<T>(text, Qel::FormatSpec(letter));
      ASSERT_FALSE(overflow) << text << " base " << base;
      T expected = negative ? static_cast<T>(-static_cast<T>(magnitude)) : static_cast<T>(magnitude);
      ASSERT_EQ(value, expected) << text << " base " << base;
    } catch (const Qel::lexical_error &e) {
      ASSERT_TRUE(overflow) << text << ": " << e.what();
      ASSERT_EQ(std::string(e.what()), "conversion of '" + text + "' to " + std::to_string(bits) + "-bit integer");
    }
  }
}

TEST(ReadDifferential, IntegerOverflowAtEveryWidth) {
  std::mt19937_64 rng(7);
  compare_integer_reading<signed char>(rng, 6000);
  compare_integer_reading<unsigned char>(rng, 6000);
  compare_integer_reading<short>(rng, 6000);
  compare_integer_reading<unsigned short>(rng, 6000);
  compare_integer_reading<int>(rng, 6000);
  compare_integer_reading<unsigned>(rng, 6000);
  compare_integer_reading<long>(rng, 6000);
  compare_integer_reading<unsigned long>(rng, 6000);
}

}  // namespace

}  // namespace format_differential_test
}  // namespace
