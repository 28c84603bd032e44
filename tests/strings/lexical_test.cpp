/*
 * Exercises how FormatSpec parses a conversion, how it sets up an ostream, how LexicalBuffer
 * writes, lexical_cast through user-supplied converters, and the stepwise FormatState. The Demo
 * namespace gives one type with its own << and >> on LexicalBuffer, found by argument-dependent
 * lookup, and one type with only an ostream inserter, so both ways of extending are covered.
 * FormatState takes one argument per call, and it is checked for copies that diverge and for
 * errors on too few or too many arguments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "strings/format.h"
#include "strings/lexical.h"

namespace {
namespace lexical_test {

using Qel::FormatSpec;
using Qel::LexicalBuffer;
using Qel::lexical_cast;

namespace Demo {

// A type of another library with its own converters.
struct Shade {
  int level;
};

// Replaces the buffer's text with "shade-" and the level; lexical_cast<std::string> and format's
// %s both read it back.
void operator<<(Qel::LexicalBuffer &buffer, const Shade &shade) {
  buffer.set_text(Qel::format("shade-%d", shade.level));
}

// Refuses text without the "shade-" prefix, then parses from offset 6, the prefix length, as int:
// "shade-12" gives 12.
void operator>>(const Qel::LexicalBuffer &buffer, Shade &shade) {
  const std::string &text = buffer.get_text();
  if (text.rfind("shade-", 0) != 0) throw Qel::lexical_error(Qel::format("conversion of '%s' to Shade", text));
  shade.level = lexical_cast<int>(text.substr(6));
}

struct Point {
  int x, y;
};

std::ostream &operator<<(std::ostream &out, const Point &p) { return out << p.x << ',' << p.y; }

}  // namespace Demo

TEST(FormatSpec, DefaultsAndConversionText) {
  FormatSpec d;
  EXPECT_EQ(d.width, 0u);
  EXPECT_EQ(d.precision, 6u);
  EXPECT_EQ(d.fill, U' ');
  EXPECT_EQ(d.base, 10u);
  EXPECT_EQ(d.float_mode, FormatSpec::GENERAL);
  EXPECT_EQ(d.align, FormatSpec::RIGHT);
  EXPECT_EQ(d.kind, FormatSpec::STRING);

  FormatSpec s("%#0+12.3E");
  EXPECT_TRUE(s.showbase && s.showpoint && s.showpos && s.uppercase);
  EXPECT_EQ(s.fill, U'0');
  EXPECT_EQ(s.width, 12u);
  EXPECT_EQ(s.precision, 3u);
  EXPECT_EQ(s.float_mode, FormatSpec::SCIENTIFIC);
  EXPECT_EQ(s.kind, FormatSpec::NUMERIC);

  EXPECT_EQ(FormatSpec("i").base, 0u);
  EXPECT_EQ(FormatSpec("c").kind, FormatSpec::CHARACTER);
  // A point with no digits sets precision 0, as in printf.
  EXPECT_EQ(FormatSpec("5.s").precision, 0u);
  // '-' wins over '0' in either order.
  EXPECT_EQ(FormatSpec("0-5d").fill, U' ');
  // A width with no conversion letter is refused, and so are two letters.
  EXPECT_THROW(FormatSpec("5"), Qel::format_error);
  EXPECT_THROW(FormatSpec("dd"), Qel::format_error);
}

TEST(FormatSpec, ApplyReplacesStreamFlags) {
  std::ostringstream out;
  out << std::boolalpha << std::skipws;
  FormatSpec s("#08x");
  // apply replaces the stream's flags instead of adding to them, so boolalpha and skipws set
  // earlier are gone; the '0' flag becomes internal adjustment with '0' fill.
  s.apply(out);
  EXPECT_FALSE(out.flags() & std::ios_base::boolalpha);
  EXPECT_FALSE(out.flags() & std::ios_base::skipws);
  EXPECT_TRUE(out.flags() & std::ios_base::internal);
  EXPECT_TRUE(out.flags() & std::ios_base::hex);
  EXPECT_EQ(out.width(), 8);
  EXPECT_EQ(out.fill(), '0');
  out << 255;
  EXPECT_EQ(out.str(), "0x0000ff");  // std::ostream's own internal padding

  std::ostringstream left;
  FormatSpec("-6.2f").apply(left);
  left << 1.5;
  EXPECT_EQ(left.str(), "1.50  ");
}

TEST(LexicalBuffer, WritesReplaceAndFailedWritesKeepText) {
  LexicalBuffer buffer(FormatSpec("d"));
  buffer.write(12);
  EXPECT_EQ(buffer.get_text(), "12");
  // The mismatched write throws before touching the text, so "12" survives; the next valid write
  // replaces it rather than appending.
  EXPECT_THROW(buffer.write(std::string("x")), Qel::format_mismatch);
  EXPECT_EQ(buffer.get_text(), "12");
  buffer.write(-7L);
  EXPECT_EQ(buffer.get_text(), "-7");
}

TEST(LexicalBuffer, FillBeyondAsciiIsOneCharacterPerPosition) {
  FormatSpec s;
  s.width = 3;
  s.fill = U'\u00b7';
  // Width counts characters, not bytes: the middle dot takes two bytes in UTF-8 but one position,
  // so width 3 gives two dots and the 7.
  EXPECT_EQ(lexical_cast<std::string>(7, s), "\u00b7\u00b77");
}

TEST(LexicalCast, ConvertersOfOtherTypes) {
  EXPECT_EQ(lexical_cast<std::string>(Demo::Shade{4}), "shade-4");
  EXPECT_EQ(Qel::format("[%s]", Demo::Shade{9}), "[shade-9]");
  EXPECT_EQ(lexical_cast<Demo::Shade>("shade-12").level, 12);
  try {
    lexical_cast<Demo::Shade>("dark");
    FAIL();
  } catch (const Qel::lexical_error &e) {
    EXPECT_STREQ(e.what(), "conversion of 'dark' to Shade");
  }
  // Through the stream inserter.
  EXPECT_EQ(Qel::format("<%s>", Demo::Point{1, 2}), "<1,2>");
}

TEST(LexicalCast, RoundTripsAtEveryWidth) {
  // short(-32768) + 1 is computed in int after promotion, giving -32767, which is written and then
  // read back as short.
  EXPECT_EQ(lexical_cast<short>(lexical_cast<std::string>(short(-32768) + 1)), -32767);
  EXPECT_EQ(lexical_cast<unsigned short>("65535"), 65535);
  EXPECT_THROW(lexical_cast<unsigned short>("65536"), Qel::lexical_error);
  EXPECT_EQ(lexical_cast<int>("2147483647"), 2147483647);
  EXPECT_THROW(lexical_cast<int>("2147483648"), Qel::lexical_error);
  EXPECT_EQ(lexical_cast<unsigned>("4294967295"), 4294967295u);
  EXPECT_THROW(lexical_cast<unsigned>("4294967296"), Qel::lexical_error);
  EXPECT_EQ(lexical_cast<long long>("9223372036854775807"), 9223372036854775807LL);
  EXPECT_THROW(lexical_cast<long long>("9223372036854775808"), Qel::lexical_error);
  // Conversion 'i' has base 0, so the 0x prefix selects hexadecimal, as in strtol.
  EXPECT_EQ(lexical_cast<long>("-0x7fffffffffffffff", FormatSpec("i")), -0x7fffffffffffffffL);
  EXPECT_EQ(lexical_cast<std::string>(std::string("as is")), "as is");
  EXPECT_EQ(lexical_cast<std::string>("  spaced  "), "  spaced  ");
}

TEST(FormatState, StepsThroughConversionsAndCopiesIndependently) {
  Qel::FormatState state("a%%b%3dc%sd");
  state(7);
  // The copy resumes at %s, after the first conversion, and from then on fills in separately from
  // the original.
  Qel::FormatState copy = state;
  state("x");
  copy("yz");
  EXPECT_EQ(state.get_result(), "a%b  7cxd");
  EXPECT_EQ(copy.get_result(), "a%b  7cyzd");
  // All conversions are used, so one more argument is an error.
  EXPECT_THROW(state(1), Qel::format_error);
  EXPECT_EQ(Qel::format(""), "");
  EXPECT_EQ(Qel::format("%%%%"), "%%");
}

TEST(FormatState, PartialTextIsDroppedOnFailure) {
  Qel::FormatState state("%d and %d");
  state(1);
  // With one %d still unfilled, get_result throws instead of returning the partial text.
  EXPECT_THROW(state.get_result(), Qel::format_error);
  try {
    Qel::format("%d %d %d", 1, "two", 3);
    FAIL();
  } catch (const Qel::format_mismatch &e) {
    EXPECT_STREQ(e.what(), "string conversion with numeric format");
  }
}

}  // namespace lexical_test
}  // namespace
