#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "strings/regex.h"
#include "strings/regex_code.h"

namespace {
namespace regex_compile_test {

namespace {

// The code as " %02X" bytes, without the leading blank.
std::string hex(const std::string &code) {
  std::string out;
  for (unsigned char c : code) {
    char buf[4];
    std::snprintf(buf, sizeof buf, " %02X", c);
    out += buf;
  }
  return out.empty() ? out : out.substr(1);
}

// Expected codes written by hand from the instruction table; jump offsets count from
// the byte after the jump. "GB0" and "GE0" stand for the group-0 wrapper 03 00 00 and
// 04 00 00 around every pattern.
struct CodeCase {
  const char *pattern;
  const char *code;  // between GROUP_BEGIN 0 and GROUP_END 0
  unsigned group_count;
};

const CodeCase code_cases[] = {
    {"", "", 1},
    {"abc", "08 61 08 62 08 63", 1},
    {".^$", "0B 06 07", 1},
    // groups numbered by their '(': 1 (a), 2 (b(c)), 3 (c)
    {"(a)(b(c))", "03 01 00 08 61 04 01 00 03 02 00 08 62 03 03 00 08 63 04 03 00 04 02 00", 4},
    // 7: MATCH_RANGE, 10: ND_JUMP back to 7 from 13 = -6
    {"^([0-9]+)x([0-9]+)$",
     "06 03 01 00 09 30 39 02 FA FF 04 01 00 08 78 03 02 00 09 30 39 02 FA FF 04 02 00 07", 3},
    // escapes: any byte stands for itself
    {"\\n\\\\\\.", "08 6E 08 5C 08 2E", 1},
    {"\xC3\xA9", "08 C3 08 A9", 1},
    // repetitions of an atom of L = 2 bytes: jumps of L + 3 = 5
    {"a?", "02 02 00 08 61", 1},
    {"a+", "08 61 02 FB FF", 1},
    {"a*", "02 05 00 08 61 02 FB FF", 1},
    {"a{2,3}", "08 61 08 61 02 02 00 08 61", 1},
    {"a{2,}", "08 61 08 61 02 FB FF", 1},
    {"a{2}", "08 61 08 61", 1},
    // copies i = 0, 1 of M = 2: jumps (2 - i) * 5 - 3 = 7, 2, both to the end
    {"a{0,2}", "02 07 00 08 61 02 02 00 08 61", 1},
    {"a{,2}", "02 07 00 08 61 02 02 00 08 61", 1},
    {"a{,}", "02 05 00 08 61 02 FB FF", 1},
    {"a{0}", "", 1},
    {"a{}", "", 1},
    {"(a){0}b", "08 62", 2},
    // 3: ND_JUMP to b (14) from 6 = +8; 6: to c (19) from 9 = +10; JUMPs to 21 from 14, 19
    {"a|b|c", "02 08 00 02 0A 00 08 61 01 07 00 08 62 01 02 00 08 63", 1},
    {"a|", "02 05 00 08 61 01 00 00", 1},
    // group code of L = 16 bytes looped: ND_JUMP +19, the group, ND_JUMP -19
    {"(a|b)*", "02 13 00 03 01 00 02 05 00 08 61 01 02 00 08 62 04 01 00 02 ED FF", 2},
    // bracket expressions
    {"[a]", "08 61", 1},
    {"[a-z]", "09 61 7A", 1},
    {"[a-c-e]", "09 61 65", 1},
    {"[z-a]", "09 7A 61", 1},
    {"[^]]", "05 08 5D", 1},
    {"[\\]]", "08 5C 08 5D", 1},
    // ']' is bit 5 of byte 11, 'a' bit 1 of byte 12
    {"[]a]", "0A 00 00 00 00 00 00 00 00 00 00 00 20 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1},
    // '-' is bit 5 of byte 5
    {"[a-]", "0A 00 00 00 00 00 20 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1},
    {"[-a]", "0A 00 00 00 00 00 20 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1},
    {"[^0-9a]",
     "05 0A 00 00 00 00 00 00 FF 03 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1},
    // chained ranges reaching beyond low to high hold a to z (bytes 12 to 15)
    {"[a-z-c]", "0A 00 00 00 00 00 00 00 00 00 00 00 00 FE FF FF 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
     1},
    {"[e-g-a]", "0A 00 00 00 00 00 00 00 00 00 00 00 00 E0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
     1},
};

TEST(RegexCompile, ProducesTheByteCode) {
  for (const auto &c : code_cases) {
    Qel::Regex re(c.pattern);
    std::string want = std::string("03 00 00 ") + c.code + (*c.code ? " " : "") + "04 00 00";
    EXPECT_EQ(hex(re.get_code()), want) << c.pattern;
    EXPECT_EQ(re.get_group_count(), c.group_count) << c.pattern;
  }
}

TEST(RegexCompile, LongBoundsAndDeepNestingWithinTheLimits) {
  EXPECT_EQ(Qel::Regex("a{30000}").get_code().size(), 6 + 60000u);
  // Code past 65535 bytes is kept as long as no jump in it needs more than 16 bits.
  EXPECT_EQ(Qel::Regex("a{65534}").get_code().size(), 6 + 2 * 65534u);
  // Nesting 30000 deep is compiled without recursion: 30001 groups of 6 bytes, and 'a'.
  Qel::Regex nested(std::string(30000, '(') + "a" + std::string(30000, ')'));
  EXPECT_EQ(nested.get_group_count(), 30001u);
  EXPECT_EQ(nested.get_code().size(), 30001u * 6 + 2);
}

TEST(RegexCompile, StraightLinePatternsOfAnyLength) {
  // 2000 sets of 33 bytes each, and a 70,000-byte literal: no jump at all.
  std::string sets;
  for (int i = 0; i < 2000; ++i) sets += "[ab]";
  Qel::Regex set_run(sets);
  EXPECT_EQ(set_run.get_code().size(), 6 + 2000u * 33);
  const std::string text = "c" + std::string(1999, 'a') + "bc";
  Qel::RegMatch m = set_run.match(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m.group(0).begin, 1u);
  EXPECT_EQ(m.group(0).end, 2001u);

  std::string literal(70000, 'x');
  std::mt19937 rng(70000);
  for (char &c : literal) c = static_cast<char>('a' + rng() % 26);
  Qel::Regex long_literal(literal);
  EXPECT_EQ(long_literal.get_code().size(), 6 + 2 * 70000u);
  m = long_literal.match("zz" + literal + "z");
  ASSERT_TRUE(m);
  EXPECT_EQ(m.group(0).begin, 2u);
  EXPECT_EQ(m.group(0).end, 70002u);
  EXPECT_FALSE(long_literal.match(literal.substr(1)));
}

TEST(RegexCompile, RefusesJumpsBeyondSixteenBits) {
  // The second branch starts 32,769 bytes after the jump that leads to it, past 16 bits;
  // one literal byte fewer makes that 32,767, which fits.
  const std::string far = "(" + std::string(16383, 'a') + "|b)";
  try {
    Qel::Regex re(far);
    ADD_FAILURE();
  } catch (const Qel::bad_regex &e) {
    EXPECT_EQ(std::string(e.what()),
              "pattern too large\n" + far.substr(16384 - 40, 60) + "\n" + std::string(40, ' ') + "^");
  }
  EXPECT_EQ(Qel::Regex("(" + std::string(16382, 'a') + "|b)").get_group_count(), 2u);
}

struct ErrorCase {
  std::string pattern;
  const char *message;
};

const ErrorCase error_cases[] = {
    {"[abc", "unmatched '['\n[abc\n^"},
    {"x[^", "unmatched '['\nx[^\n ^"},
    {"[]", "unmatched '['\n[]\n^"},
    {"a)", "unmatched ')'\na)\n ^"},
    {"(a(b", "unmatched '('\n(a(b\n  ^"},
    {"(a[)", "unmatched '('\n(a[)\n^"},
    {"(a\\)", "unmatched '('\n(a\\)\n^"},
    // the parentheses are checked before anything else
    {"*a)", "unmatched ')'\n*a)\n  ^"},
    {"*(", "unmatched '('\n*(\n ^"},
    {"a{3,2}", "invalid bound\na{3,2}\n ^"},
    {"a{2", "invalid bound\na{2\n ^"},
    {"a{2,x}", "invalid bound\na{2,x}\n ^"},
    {"ab{1,2", "invalid bound\nab{1,2\n  ^"},
    {"ab\\", "stray backslash\nab\\\n  ^"},
    {"*a", "invalid atom\n*a\n^"},
    {"a**", "invalid atom\na**\n  ^"},
    {"a+?", "invalid atom\na+?\n  ^"},
    {"a|+", "invalid atom\na|+\n  ^"},
    {"{", "invalid atom\n{\n^"},
    {"}", "invalid atom\n}\n^"},
    {"(|*)", "invalid atom\n(|*)\n  ^"},
    // 65535 stands for "unbounded" and cannot be written; longer runs do not wrap
    {"a{65535}", "invalid bound\na{65535}\n ^"},
    {"a{1,65535}", "invalid bound\na{1,65535}\n ^"},
    {"a{65537}", "invalid bound\na{65537}\n ^"},
    {"a{99999999999}", "invalid bound\na{99999999999}\n ^"},
    // jumps of 16 bits: 10000 optional copies of 5 bytes need a jump of 49997
    {"a{0,10000}", "pattern too large\na{0,10000}\n ^"},
    // 999 * 999 copies of 'a{999}': refused before the memory is taken
    {"((a{999}){999}){999}", "repetition too large\n((a{999}){999}){999}\n         ^"},
    {"(a{60000}){20}", "repetition too large\n(a{60000}){20}\n          ^"},
};

TEST(RegexCompile, RefusesBadPatternsWithAnExcerpt) {
  for (const auto &c : error_cases) {
    try {
      Qel::Regex re(c.pattern);
      ADD_FAILURE() << "no error for " << c.pattern;
    } catch (const Qel::bad_regex &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.pattern;
    }
  }
}

TEST(RegexCompile, LongPatternsShowSixtyBytesAroundTheError) {
  const std::string a40(40, 'a'), blanks40(40, ' ');
  const ErrorCase cases[] = {
      // 100 bytes, the ')' at 70: bytes 30 to 89 are shown, the '^' after 40 blanks
      {std::string(70, 'a') + ")" + std::string(29, 'b'),
       "unmatched ')'\n"},
      // error at 40: still the first 60 bytes, 40 blanks
      {std::string(39, 'a') + "**" + std::string(59, 'c'), "invalid atom\n"},
      // error at 41 and 42: from byte 1 and 2, 40 blanks
      {std::string(41, 'a') + ")", "unmatched ')'\n"},
      {"xy" + a40 + "}" + std::string(30, 'd'), "invalid atom\n"},
  };
  const std::string excerpts[] = {
      a40 + ")" + std::string(19, 'b'),
      std::string(39, 'a') + "**" + std::string(19, 'c'),
      a40 + ")",
      a40 + "}" + std::string(19, 'd'),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    try {
      Qel::Regex re(cases[i].pattern);
      ADD_FAILURE() << cases[i].pattern;
    } catch (const Qel::bad_regex &e) {
      EXPECT_EQ(std::string(e.what()), cases[i].message + excerpts[i] + "\n" + blanks40 + "^") << i;
    }
  }
}

TEST(RegexCompile, RefusesTooManyGroups) {
  // Group 65536 does not fit the 16-bit group number.
  std::string groups;
  for (int i = 0; i < 65536; ++i) groups += "(){0}";
  try {
    Qel::Regex re(groups);
    ADD_FAILURE();
  } catch (const Qel::bad_regex &e) {
    std::string what = e.what();
    EXPECT_EQ(what.substr(0, what.find('\n')), "too many groups");
  }
  groups.resize(65535 * 5);
  EXPECT_EQ(Qel::Regex(groups).get_group_count(), 65536u);
}

TEST(RegexCompile, BadRegexIsALogicError) {
  EXPECT_THROW(Qel::Regex re("("), std::logic_error);
}

std::string listing_of(const char *pattern) { return Qel::Regex(pattern).code_listing(); }

TEST(RegexListing, OneLinePerInstruction) {
  EXPECT_EQ(listing_of("(a)"),
            "  0: 03 00 00  GROUP_BEGIN 0\n"
            "  3: 03 01 00  GROUP_BEGIN 1\n"
            "  6: 08 61     MATCH_CHAR 'a'\n"
            "  8: 04 01 00  GROUP_END 1\n"
            " 11: 04 00 00  GROUP_END 0\n");
  EXPECT_EQ(listing_of("a|[0-9]^$."),
            "  0: 03 00 00  GROUP_BEGIN 0\n"
            "  3: 02 05 00  ND_JUMP +5 (11)\n"
            "  6: 08 61     MATCH_CHAR 'a'\n"
            "  8: 01 06 00  JUMP +6 (17)\n"
            " 11: 09 30 39  MATCH_RANGE 48-57\n"
            " 14: 06        MATCH_BEGIN\n"
            " 15: 07        MATCH_END\n"
            " 16: 0B        MATCH_ANY\n"
            " 17: 04 00 00  GROUP_END 0\n");
  EXPECT_EQ(listing_of("\\\x01+[^\xE9]"),
            "  0: 03 00 00  GROUP_BEGIN 0\n"
            "  3: 08 01     MATCH_CHAR 1\n"
            "  5: 02 FB FF  ND_JUMP -5 (3)\n"
            "  8: 05        NEGATE\n"
            "  9: 08 E9     MATCH_CHAR 233\n"
            " 11: 04 00 00  GROUP_END 0\n");
}

TEST(RegexListing, MaskTextGoesOnTheNextLine) {
  // '0' to '9' are bits 0 to 7 of byte 6 and bits 0 and 1 of byte 7; 'x' is bit 0 of byte 15.
  std::string set = " 00 00 00 00 00 00 FF 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  std::string bytes = " 0A" + set;
  ASSERT_EQ(bytes.size(), 99u);
  EXPECT_EQ(listing_of("[0-9x]"), "  0: 03 00 00  GROUP_BEGIN 0\n"
                                  "  3:" + bytes + "  \n" + std::string(15, ' ') + "MATCH_MASK" + set + "\n" +
                                  " 36: 04 00 00  GROUP_END 0\n");
}

TEST(RegexListing, UnknownOpcodesTakeOneByte) {
  EXPECT_EQ(Qel::RegexCode::listing(std::string("\x00\x0C\xFF", 3)),
            "  0: 00        UNKNOWN 0\n"
            "  1: 0C        UNKNOWN 12\n"
            "  2: FF        UNKNOWN 255\n");
  // An instruction cut off by the end of the code is no instruction either.
  EXPECT_EQ(Qel::RegexCode::listing("\x08"), "  0: 08        UNKNOWN 8\n");
}

}  // namespace

}  // namespace regex_compile_test
}  // namespace
