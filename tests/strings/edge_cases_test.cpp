// The documented examples of conversion, formatting and reading, byte for byte. Expected
// texts are the documented ones; where a case is derived, the hand calculation stands beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "strings/format.h"
#include "strings/lexical.h"
#include "tests/strings/edge_cases_helpers.h"

namespace {
namespace edge_cases_test {

using Qel::FormatSpec;
using Qel::format;
using Qel::lexical_cast;

namespace {

// The label is the argument text itself. The lambda captures nothing, so arguments must be
// literals or namespace-scope objects such as inf and nan_.
#define FMT(want, ...) OutcomeCase{#__VA_ARGS__, [] { return format(__VA_ARGS__); }, want}
#define CAST(want, value, ...) \
  OutcomeCase{#value " " #__VA_ARGS__, [] { return lexical_cast<std::string>(value, __VA_ARGS__); }, want}
// The text is pasted into the label as a literal, and the value read is turned back into text by
// show.
#define READ(want, T, text, ...) \
  OutcomeCase{#T " " text, [] { return show(lexical_cast<T>(text, __VA_ARGS__)); }, want}

// A char prints as the character, so reading "65" with "%d" into a char shows "A". Floating values
// use "%.17g", which gives "1500" for 1.5e3 and "inf" for an infinity.
template <typename T>
std::string show(T value) {
  if constexpr (std::is_same_v<T, char>)
    return std::string(1, value);
  else if constexpr (std::is_floating_point_v<T>)
  {
    char text[64];  // the C library's shortest round-trip form, not ours
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
  }
  else if constexpr (std::is_same_v<T, std::string>)
    return value;
  else if constexpr (std::is_same_v<T, bool>)
    return value ? "true" : "false";
  else
    return std::to_string(value);
}

// Width 6 with zero fill includes the "0x" prefix: 26 gives "0x001a", two prefix characters and
// four digits.
FormatSpec hex_zero6(bool upper = false, bool pos = false) {
  FormatSpec s;
  s.width = 6;
  s.fill = '0';
  s.showbase = true;
  s.base = 16;
  s.uppercase = upper;
  s.showpos = pos;
  return s;
}

// No fill is set, so the padding is blanks; a value longer than the width is written whole, as
// 123456 shows.
FormatSpec width5(FormatSpec::Align align) {
  FormatSpec s;
  s.width = 5;
  s.align = align;
  return s;
}

FormatSpec with_kind(FormatSpec::Kind kind) {
  FormatSpec s;
  s.kind = kind;
  return s;
}

FormatSpec with_showpos() {
  FormatSpec s;
  s.showpos = true;
  return s;
}

// Kept as a float, so the "%g" case receives a float and not the double 0.0001, whose expected
// text is different ("0.0001").
const float float_ten_thousandth = 0.0001f;
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
// Enumerations print their value: GREEN in base 16 is "1a". Mode has an unsigned char underlying
// type, yet ON prints "65" and not "A".
enum Colour { RED = 3, GREEN = 26 };
enum class Mode : unsigned char { ON = 65 };

// CHARACTER takes the low byte, so 321 (0x141) gives 0x41, "A". NUMERIC on char 0xE9 gives -23,
// 0xE9 - 256, where char is signed. Bools print as words by default and as "1" or "0" in either
// other kind. showpos gives "+0" even for unsigned zero, and a null const char * throws
// logic_error.
const OutcomeCase lexical_cases[] = {
    CAST("-128", static_cast<signed char>(-128), FormatSpec()),
    CAST("-2147483648", std::numeric_limits<int>::min(), FormatSpec()),
    CAST("-9223372036854775808", std::numeric_limits<long>::min(), FormatSpec()),
    CAST("-9223372036854775808", std::numeric_limits<long long>::min(), FormatSpec()),
    CAST("0", 0, FormatSpec()),
    CAST("0", 0, FormatSpec("#x")),
    CAST("+0", 0, with_showpos()),
    CAST("+0", 0u, with_showpos()),
    CAST("+5", 5u, with_showpos()),
    CAST("0x001a", 26, hex_zero6()),
    CAST("0X001A", 26, hex_zero6(true)),
    CAST("000000", 0, hex_zero6()),
    CAST("00+000", 0, hex_zero6(false, true)),
    CAST("   42", 42, width5(FormatSpec::RIGHT)),
    CAST("42   ", 42, width5(FormatSpec::LEFT)),
    CAST("123456", 123456, width5(FormatSpec::RIGHT)),
    CAST("A", 321, with_kind(FormatSpec::CHARACTER)),
    CAST("65", 'A', with_kind(FormatSpec::NUMERIC)),
    CAST("-23", static_cast<char>(0xE9), with_kind(FormatSpec::NUMERIC)),
    CAST("true", true, FormatSpec()),
    CAST("1", true, with_kind(FormatSpec::NUMERIC)),
    CAST("1", true, with_kind(FormatSpec::CHARACTER)),
    CAST("0", false, with_kind(FormatSpec::CHARACTER)),
    CAST("-5", static_cast<signed char>(-5), FormatSpec()),
    CAST("200", static_cast<unsigned char>(200), FormatSpec()),
    CAST("x", 'x', FormatSpec()),
    CAST("text", std::string("text"), with_kind(FormatSpec::CHARACTER)),
    CAST("format_mismatch: string conversion with numeric format", std::string("text"),
         with_kind(FormatSpec::NUMERIC)),
    CAST("format_mismatch: string conversion with numeric format", "text", with_kind(FormatSpec::NUMERIC)),
    CAST("logic_error", static_cast<const char *>(nullptr), FormatSpec()),
    CAST("logic_error", static_cast<const char *>(nullptr), with_kind(FormatSpec::NUMERIC)),
    // Enumerations go through the stream: a number in the FormatSpec's base, padded by the stream.
    CAST("3", RED, FormatSpec()),
    CAST("1a", GREEN, FormatSpec("x")),
    CAST("0x1a", GREEN, FormatSpec("#x")),
    CAST("65", Mode::ON, FormatSpec()),
    CAST("0", static_cast<const void *>(nullptr), FormatSpec("p")),
    CAST("0x1000", reinterpret_cast<const void *>(0x1000), FormatSpec("p")),
    CAST("0X1000", reinterpret_cast<const int *>(0x1000), FormatSpec("P")),
    OutcomeCase{"get_text of a fresh writing buffer",
                [] { return Qel::LexicalBuffer(FormatSpec()).get_text(); },
                "lexical_error: conversion not performed"},
};

// Errors quote the text after '%': "% d" gives " d" and "%5.2q" gives "5.2q". A '%' ending the
// string, with or without a width, is "Malformed format string". Hex keeps a minus sign (-26 is
// "-1a") rather than showing the bits. "%d" prints a double as "%s" would, and "%c" with a string
// prints the string. The 4096 limit admits "%.4096f" of 1.0: "1." plus 4096 zeros is 4098
// characters.
const OutcomeCase format_cases[] = {
    FMT("5%", "%d%%", 5),
    FMT("100%", "100%%"),
    FMT("format_error: Malformed format string", "100%"),
    FMT("format_error: Malformed format string", "%"),
    FMT("format_error: Too few arguments for format", "%d"),
    FMT("format_error: Too many arguments for format", "abc", 1),
    FMT("format_error: Malformed format string", "%5", 1),
    FMT("format_error: l", "%ld", 5),
    FMT("format_error:  d", "% d", 5),
    FMT("format_error: 5.2q", "%5.2q", 1),
    FMT("format_error: B", "%B", 1),
    FMT("-0042", "%05d", -42),
    // Integers and strings go onto the text directly: the limits, every digit pair, padding
    // and the refusals, with the text before them kept only when nothing fails.
    FMT("-2147483648 4294967295", "%d %u", std::numeric_limits<int>::min(), 4294967295u),
    FMT("-9223372036854775808", "%d", std::numeric_limits<long long>::min()),
    FMT("18446744073709551615", "%d", std::numeric_limits<unsigned long>::max()),
    FMT("0 9 10 99 100 1009 -32768", "%d %d %d %d %d %d %d", 0, 9, 10, 99, 100, 1009, short(-32768)),
    FMT("[   -7][-7   ][-0007][+0][0x0000ff][0]", "[%5d][%-5d][%05d][%+d][%#08x][%#x]", -7, -7, -7, 0, 255, 0),
    FMT("a:      b", "%s:%7s", std::string("a"), "b"),
    FMT("format_error: 5%d", "%5%d", 1),
    FMT("format_error: Too many arguments for format", "%d", 1, "x"),
    // Digits are counted before they are written: every count boundary in every base, and
    // zero fill that counts a prefix zero never shows.
    FMT("9 10 999999999 1000000000 9999999999999999999 10000000000000000000",
        "%d %d %d %d %d %d", 9ull, 10ull, 999999999ull, 1000000000ull, 9999999999999999999ull,
        10000000000000000000ull),
    FMT("99999999999 100000000000", "%u %u", 99999999999ll, 100000000000ll),
    FMT("f 10 ff 100 7 10 77 100 1 10 11 100", "%x %x %x %x %o %o %o %o %b %b %b %b", 15, 16, 255, 256,
        7, 8, 63, 64, 1, 2, 3, 4),
    FMT("1777777777777777777777 ffffffffffffffff", "%o %x", std::numeric_limits<std::uint64_t>::max(),
        std::numeric_limits<std::uint64_t>::max()),
    FMT("1111111111111111111111111111111111111111111111111111111111111111", "%b",
        std::numeric_limits<std::uint64_t>::max()),
    FMT("-10000000000000000000000000000000", "%b", std::numeric_limits<int>::min()),
    FMT("[00000][00000000][0X00FF][+0042][+42  ]", "[%#05x][%#08o][%#06X][%+05d][%-+5d]", 0, 0, 255, 42, 42),
    FMT("a%b%%5", "a%%b%%%%%d", 5),
    FMT("42   ", "%-05d", 42),
    FMT("42   ", "%0-5d", 42),
    FMT("+7", "%+d", 7),
    FMT("ff", "%x", 255),
    FMT("FF", "%X", 255),
    FMT("0xff", "%#x", 255),
    FMT("010", "%#o", 8),
    FMT("0b101", "%#b", 5),
    FMT("-1a", "%x", -26),
    FMT("3.5", "%s", 3.5),
    FMT("3.5", "%d", 3.5),
    FMT("3", "%f", 3),
    FMT("3.14", "%.2f", 3.14159),
    FMT("A", "%c", 65),
    FMT("text", "%c", "text"),
    FMT("format_mismatch: string conversion with numeric format", "%d", "text"),
    FMT("format_mismatch: floating-point conversion with character format", "%c", 1.5),
    FMT("abcdef", "%5.1s", "abcdef"),
    FMT("      ab", "%8s", "ab"),
    FMT("1.00x", "%.2fx", 1.0),
    // A width or precision above 4096 makes the conversion malformed; 4096 itself is kept.
    FMT("format_error: 4294967296d", "%4294967296d", 1),
    FMT("format_error: .99999999999f", "%.99999999999f", 1.0),
    FMT("format_error: .1000000000f", "%.1000000000f", 1.0),
    FMT("format_error: 4097d", "%4097d", 1),
    FMT("format_error: -4097s", "%-4097s", "x"),
    FMT("format_error: 5.4097e", "%5.4097e", 2.5),
    OutcomeCase{"length of %4096d", [] { return std::to_string(format("%4096d", 1).size()); }, "4096"},
    OutcomeCase{"length of %.4096f", [] { return std::to_string(format("%.4096f", 1.0).size()); }, "4098"},
};

const OutcomeCase float_cases[] = {
    FMT("3.141590", "%f", 3.14159),
    FMT("123.46", "%.2f", 123.456),
    FMT("0.100000", "%f", 0.1),
    FMT("0.000000", "%f", 0.0),
    FMT("1.234568e+04", "%e", 12345.678),
    FMT("1.500000E-10", "%E", 1.5e-10),
    FMT("+0.00e+00", "%+.2e", 0.0),
    FMT("0.00012345", "%g", 0.00012345),
    FMT("0.0001", "%g", 0.0001),
    FMT("1e-05", "%g", 0.00001),
    FMT("123456", "%g", 123456.0),
    FMT("1.23457e+06", "%g", 1234567.0),
    FMT("100000", "%g", 100000.0),
    FMT("1e+06", "%g", 1000000.0),
    FMT("1e+100", "%g", 1e100),
    FMT("0.5", "%g", 0.5),
    FMT("0", "%g", 0.0),
    FMT("1E-10", "%G", 1e-10),
    FMT("100", "%.3g", 99.96),
    FMT("1e+03", "%.3g", 999.7),
    FMT("0.1", "%.3g", 0.09996),
    FMT("10.0", "%.1f", 9.96),
    FMT("1e-04", "%g", float_ten_thousandth),
    FMT("3", "%.0f", 2.5),
    FMT("1", "%.0f", 0.5),
    FMT("3.", "%#.0f", 3.0),
    FMT("1.e+00", "%#.0e", 1.0),
    FMT("100000.", "%#g", 100000.0),
    FMT("-0003.14", "%08.2f", -3.14159),
    FMT("3.14    ", "%-8.2f", 3.14159),
    FMT("     inf", "%8f", inf),
    FMT("     inf", "%-8f", inf),
    FMT("    -inf", "%08f", -inf),
    FMT("+nan", "%+f", nan_),
    FMT("nan", "%f", -nan_),
    FMT("INF", "%F", inf),
    FMT("0", "%g", -0.0),
    FMT("format_mismatch: floating-point conversion with character format", "%c", 1.5),
    FMT("3.5", "%d", 3.5),
    FMT("3.5", "%s", 3.5),
    // Long double exponents beyond 999 get more digits: 1e1000L is 1.0 x 10^1000.
    FMT("1e+1000", "%g", 1e1000L),
    // The smallest long double (about 3.6e-4951) still normalises to [1, 10).
    FMT("3.6452e-4951", "%.5g", std::numeric_limits<long double>::denorm_min()),
};

// With "i", the prefix picks the base (0x hex, 0 octal, 0b binary), and a bare prefix reads as 0.
// With "x", a prefix is refused. Unsigned targets refuse any minus, even "-0", and leading zeros
// do not count against the range. A double's exponent is read as an integer, so its errors quote
// only the exponent part, and an exponent over 32 bits is refused.
const OutcomeCase read_cases[] = {
    READ("31", long, "0x1F", FormatSpec("i")),
    READ("-16", long, "-0x10", FormatSpec("i")),
    READ("8", long, "010", FormatSpec("i")),
    READ("5", long, "0b101", FormatSpec("i")),
    READ("0", long, "0", FormatSpec("i")),
    READ("0", long, "-0", FormatSpec("i")),
    READ("0", long, "0x", FormatSpec("i")),
    READ("0", long, "-0b", FormatSpec("i")),
    READ("lexical_error: conversion of '09' to integer (base-8)", int, "09", FormatSpec("i")),
    READ("lexical_error: conversion of '12a' to integer (base-10)", int, "12a", FormatSpec("i")),
    READ("31", int, "1f", FormatSpec("x")),
    READ("31", int, "1F", FormatSpec("X")),
    READ("lexical_error: conversion of '0x1f' to integer (base-16)", int, "0x1f", FormatSpec("x")),
    READ("255", unsigned char, "255", FormatSpec()),
    READ("lexical_error: conversion of '256' to 8-bit integer", unsigned char, "256", FormatSpec()),
    READ("lexical_error: conversion of '-5' to unsigned integer", unsigned char, "-5", FormatSpec()),
    READ("lexical_error: conversion of '-0' to unsigned integer", unsigned, "-0", FormatSpec()),
    READ("127", signed char, "127", FormatSpec()),
    READ("-127", signed char, "-127", FormatSpec()),
    READ("lexical_error: conversion of '-128' to 8-bit integer", signed char, "-128", FormatSpec()),
    READ("lexical_error: conversion of '-2147483648' to 32-bit integer", int, "-2147483648", FormatSpec()),
    READ("lexical_error: conversion of '-32768' to 16-bit integer", short, "-32768", FormatSpec()),
    READ("lexical_error: conversion of '-9223372036854775808' to 64-bit integer", long long,
         "-9223372036854775808", FormatSpec()),
    READ("18446744073709551615", unsigned long, "18446744073709551615", FormatSpec()),
    READ("lexical_error: conversion of '18446744073709551616' to 64-bit integer", unsigned long,
         "18446744073709551616", FormatSpec()),
    // Eight to sixteen digits are read a word at a time: a fault in either word, or in the
    // digits both words cover, and the lengths around the words' bounds.
    READ("12345678", long, "12345678", FormatSpec()),
    READ("-123456789", long, "-123456789", FormatSpec()),
    READ("1234567890123456", long, "1234567890123456", FormatSpec()),
    READ("12345678901234567", long, "12345678901234567", FormatSpec()),
    READ("999999999999999999", long, "999999999999999999", FormatSpec()),
    READ("9223372036854775807", long, "9223372036854775807", FormatSpec()),
    READ("lexical_error: conversion of '9223372036854775808' to 64-bit integer", long,
         "9223372036854775808", FormatSpec()),
    READ("lexical_error: conversion of '1234567:' to integer (base-10)", long, "1234567:", FormatSpec()),
    READ("lexical_error: conversion of '1234/5678' to integer (base-10)", long, "1234/5678", FormatSpec()),
    READ("lexical_error: conversion of '123456789012345a' to integer (base-10)", long, "123456789012345a",
         FormatSpec()),
    READ("lexical_error: conversion of '12345678 012345' to integer (base-10)", long, "12345678 012345",
         FormatSpec()),
    READ("lexical_error: conversion of '12345678901234567890x' to 64-bit integer", long,
         "12345678901234567890x", FormatSpec()),
    READ("2147483647", int, "2147483647", FormatSpec()),
    READ("lexical_error: conversion of '2147483648' to 32-bit integer", int, "2147483648", FormatSpec()),
    READ("99999999", int, "00099999999", FormatSpec()),
    READ("5", int, "+5", FormatSpec()),
    READ("lexical_error: conversion of '+' to integer", int, "+", FormatSpec()),
    READ("lexical_error: conversion of '-' to integer", int, "-", FormatSpec()),
    READ("lexical_error: conversion of '' to integer", int, "", FormatSpec()),
    READ("lexical_error: conversion of ' 5' to integer (base-10)", int, " 5", FormatSpec()),
    READ("true", bool, "on", FormatSpec()),
    READ("false", bool, "off", FormatSpec()),
    READ("true", bool, "yes", FormatSpec()),
    READ("false", bool, "0", FormatSpec()),
    READ("lexical_error: conversion of 'Yes' to boolean", bool, "Yes", FormatSpec()),
    READ("lexical_error: conversion of '' to boolean", bool, "", FormatSpec()),
    READ("a", char, "a", FormatSpec()),
    READ("lexical_error: conversion of 'ab' to character", char, "ab", FormatSpec()),
    READ("lexical_error: conversion of '' to character", char, "", FormatSpec()),
    READ("A", char, "65", FormatSpec("%d")),
    READ("format_mismatch: string conversion with numeric format", std::string, "abc", FormatSpec("d")),
    READ("1500", double, "1.5e3", FormatSpec()),
    READ("0.25", double, "2.5E-1", FormatSpec()),
    READ("-0.5", double, "-.5", FormatSpec()),
    READ("0", double, ".", FormatSpec()),
    READ("0", double, "e5", FormatSpec()),
    READ("1", double, "1.", FormatSpec()),
    READ("25", double, "+2.5e+1", FormatSpec()),
    READ("lexical_error: conversion of '' to integer", double, "1e", FormatSpec()),
    READ("lexical_error: conversion of '-' to integer", double, "1e-", FormatSpec()),
    READ("lexical_error: conversion of '5x' to integer (base-10)", double, "1e5x", FormatSpec()),
    READ("lexical_error: conversion of '1.2.3' to floating-point", double, "1.2.3", FormatSpec()),
    READ("lexical_error: conversion of '1,5' to floating-point", double, "1,5", FormatSpec()),
    READ("lexical_error: conversion of '-' to floating-point", double, "-", FormatSpec()),
    READ("lexical_error: conversion of '' to floating-point", double, "", FormatSpec()),
    READ("lexical_error: conversion of 'inf' to floating-point", double, "inf", FormatSpec()),
    READ("lexical_error: conversion of '0x1p3' to floating-point", double, "0x1p3", FormatSpec()),
    // Huge exponents end as soon as the value is infinite or zero; no hang.
    READ("inf", double, "1e999999999", FormatSpec()),
    READ("0", double, "1e-999999999", FormatSpec()),
    READ("0", double, "0e999999999", FormatSpec()),
    READ("lexical_error: conversion of '9999999999' to 32-bit integer", double, "1e9999999999", FormatSpec()),
};

// Each case goes through outcome. Its label is printed on a mismatch, and the check does not stop,
// so one run reports every failing case.
void check(const OutcomeCase *begin, const OutcomeCase *end) {
  for (const OutcomeCase *c = begin; c != end; ++c) EXPECT_EQ(outcome(c->run), c->want) << c->label;
}

}  // namespace

TEST(EdgeCases, WritingBasicValues) { check(std::begin(lexical_cases), std::end(lexical_cases)); }
TEST(EdgeCases, FormatStrings) { check(std::begin(format_cases), std::end(format_cases)); }
// Texts longer than the formatter's own array move to the heap part way through.
TEST(EdgeCases, FormatTextsOfAnyLength) {
  // 300 characters on both sides of the conversions, enough to pass the formatter's array size.
  const std::string literal(300, 'a');
  EXPECT_EQ(format(literal + "%d%s", 7, literal), literal + "7" + literal);
  // The largest accepted width: 4095 blanks and the digit make 4096 characters.
  EXPECT_EQ(format("%4096d", 5), std::string(4095, ' ') + "5");
  EXPECT_EQ(format("%-4096x|", 255), "ff" + std::string(4094, ' ') + "|");
  // Zero fill goes after the sign: "-", 4094 zeros and "5" make the width of 4096.
  EXPECT_EQ(format("%04096d", -5), "-" + std::string(4094, '0') + "5");
  // The fill is one character, U+00B7, written as two UTF-8 bytes. Width counts characters, so 299
  // dots and "7" make the 300.
  FormatSpec dotted;
  dotted.width = 300;
  dotted.fill = U'\u00b7';
  std::string dots;
  for (int i = 0; i < 299; ++i) dots += "\u00b7";
  EXPECT_EQ(lexical_cast<std::string>(7, dotted), dots + "7");
  // A format string holding a NUL goes on past it; a null one is refused as a string refuses it.
  EXPECT_EQ(format(std::string("a\0%d", 4), 5), std::string("a\0" "5", 3));
  EXPECT_THROW(format(static_cast<const char *>(nullptr)), std::logic_error);
}

TEST(EdgeCases, FloatingPointText) { check(std::begin(float_cases), std::end(float_cases)); }
TEST(EdgeCases, ReadingText) { check(std::begin(read_cases), std::end(read_cases)); }

}  // namespace edge_cases_test
}  // namespace
