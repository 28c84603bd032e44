/*
 * Tests the string utilities: case-insensitive comparison, ASCII case conversion and character
 * classes, whitespace stripping, separator joining, C-style escaping and unescaping, and five ways
 * of splitting. Most tests loop over a table of inputs and expected results. The escape tests also
 * check that every byte and random strings round-trip through c_escape and c_unescape. One split
 * test writes a Python script and an input file to the temp directory, runs python3 over them and
 * compares its output line by line with split_keep_empty.
 */
#include "strings/utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace utils_test {

namespace {

using List = std::vector<std::string>;

TEST(CompareNocase, IgnoresLetterCaseAndReportsTheFirstDifference) {
  EXPECT_EQ(Qel::compare_nocase("Data", "data"), 0);
  EXPECT_EQ(Qel::compare_nocase("", ""), 0);
  EXPECT_LT(Qel::compare_nocase("abc", "abd"), 0);
  EXPECT_GT(Qel::compare_nocase("ABD", "abc"), 0);
  // A longer string sorts after its prefix by its next byte: 'c' is 99.
  EXPECT_EQ(Qel::compare_nocase("ab", "abc"), -99);
  // Swapping the arguments flips the sign: 99 minus the 0 that stands for the missing byte.
  EXPECT_EQ(Qel::compare_nocase("abc", "ab"), 99);
  // Bytes above 127 count as signed 8-bit values and have no case: 0xC9 is -55, 'a' 97.
  EXPECT_EQ(Qel::compare_nocase("\xC9", "a"), -55 - 97);
  // These two bytes differ by 32, the same gap as 'A' and 'a', yet they stay unequal because only
  // ASCII letters are folded.
  EXPECT_NE(Qel::compare_nocase("\xC9", "\xE9"), 0);
}

TEST(CaseConversion, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(Qel::lowercase("MiXeD 123 \xC9"), "mixed 123 \xC9");
  EXPECT_EQ(Qel::uppercase("MiXeD 123 \xE9"), "MIXED 123 \xE9");
}

TEST(CharacterClasses, EmptyIsTrueAndOnlyAsciiCounts) {
  struct Case { const char *text; bool digits, letters, alnum; };
  // The empty string passes all three checks, since no character fails. "-1" fails because the
  // sign is not a digit.
  const Case cases[] = {
    {"", true, true, true},
    {"0123456789", true, false, true},
    {"12a", false, false, true},
    {"-1", false, false, false},
    {"abcXYZ", false, true, true},
    {"ab c", false, false, false},
    {"\xE9", false, false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Qel::is_all_digits(c.text), c.digits) << c.text;
    EXPECT_EQ(Qel::is_all_letters(c.text), c.letters) << c.text;
    EXPECT_EQ(Qel::is_all_letters_or_digits(c.text), c.alnum) << c.text;
  }
}

TEST(StripWhitespace, RemovesBlankTabCrLfAtBothEndsOnly) {
  EXPECT_EQ(Qel::strip_whitespace(" \t a b \r\n"), "a b");
  // Form feed and vertical tab are not in the stripped set, so they survive at both ends.
  EXPECT_EQ(Qel::strip_whitespace("\fa\v"), "\fa\v");
  EXPECT_EQ(Qel::strip_whitespace(" \n \n"), "");
  EXPECT_EQ(Qel::strip_whitespace(""), "");
  EXPECT_EQ(Qel::strip_whitespace("x"), "x");
}

TEST(AppendSeparated, PutsTheSeparatorOnlyBetweenNonEmptyParts) {
  std::string s;
  // The returned reference must be the same object as s, which lets calls chain. An empty s gets
  // no leading separator.
  EXPECT_EQ(&Qel::append_separated(s, ", ", "x"), &s);
  EXPECT_EQ(s, "x");
  s = "a";
  EXPECT_EQ(Qel::append_separated(s, ", ", ""), "a");
  EXPECT_EQ(Qel::append_separated(s, ", ", "b"), "a, b");

  std::string joined;
  // Empty parts at the start, middle and end add nothing, so the separator appears only once.
  for (const char *part : {"", "a", "", "b", ""})
    Qel::append_separated(joined, ",", part);
  EXPECT_EQ(joined, "a,b");

  EXPECT_EQ(Qel::join_separated("a", "-", "b"), "a-b");
  EXPECT_EQ(Qel::join_separated("", "-", "b"), "b");
  EXPECT_EQ(Qel::join_separated("a", "-", ""), "a");
}

TEST(CEscape, WritesLetterAndOctalEscapes) {
  struct Case { std::string text; bool high; std::string want; };
  // The flag decides only whether bytes 128 and above become octal. Control bytes and 0x7F always
  // use three octal digits, for example 0x1F becomes 037. Printable ASCII such as space and '~'
  // passes through.
  const Case cases[] = {
    {std::string("\t\"\x01", 3), false, "\\t\\\"\\001"},
    {"\n\r\b\v\a\f'\\", false, "\\n\\r\\b\\v\\a\\f\\'\\\\"},
    {std::string(1, '\0'), false, "\\000"},
    {"\x1F\x7F", false, "\\037\\177"},
    {"\xC3", false, "\xC3"},
    {"\xC3", true, "\\303"},
    {"\xE9", true, "\\351"},
    {"\xFF", true, "\\377"},
    {" ~az", true, " ~az"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Qel::c_escape(c.text, c.high), c.want) << c.want;
}

TEST(CUnescape, ResolvesEveryEscapeForm) {
  struct Case { const char *text; std::string want; };
  const Case cases[] = {
    {"\\x41", "A"},
    {"\\101", "A"},
    {"\\xfF\\377", "\xFF\xFF"},
    {"\\000", std::string(1, '\0')},
    {"a\\\"b\\'c\\\\", "a\"b'c\\"},
    {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
    {"plain", "plain"},
    {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Qel::c_unescape(c.text), c.want) << c.text;
}

TEST(CUnescape, MalformedEscapesThrowInvalidArgument) {
  // Octal escapes need exactly three octal digits ("\41", "\12" and "\08" fail) and hex escapes
  // exactly two ("\x", "\x4" and "\x4g" fail). A trailing backslash fails. Letters outside the
  // accepted set, and "\?", are rejected too.
  for (const char *text : {"\\x4", "\\x4g", "\\41", "\\08", "\\q", "a\\", "\\?", "\\e", "\\N", "\\9", "\\1", "\\12",
                           "\\12x", "\\x"}) {
    try {
      Qel::c_unescape(text);
      ADD_FAILURE() << "no exception for " << text;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "c_unescape") << text;
    }
  }
}

TEST(CUnescape, UndoesCEscapeForEveryByteAndRandomStrings) {
  // Every single byte value is tried in both modes.
  for (int b = 0; b < 256; ++b) {
    std::string s(1, static_cast<char>(b));
    EXPECT_EQ(Qel::c_unescape(Qel::c_escape(s, true)), s) << b;
    // Without high-byte escapes the bytes pass through and still come back.
    EXPECT_EQ(Qel::c_unescape(Qel::c_escape(s, false)), s) << b;
  }
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  for (int i = 0; i < 2000; ++i) {
    // Lengths start at 0, so the empty string is among the random cases.
    std::string s(static_cast<std::size_t>(length(rng)), '\0');
    for (char &c : s)
      c = static_cast<char>(byte(rng));
    ASSERT_EQ(Qel::c_unescape(Qel::c_escape(s, true)), s);
  }
}

// Chooses which split function run_split calls. The _CHAR forms pass only the first byte of sep.
enum Form { SPLIT, SPLIT_CHAR, KEEP_EMPTY, KEEP_EMPTY_CHAR, AT_STRING };

struct SplitCase {
  Form form;
  std::string text;
  std::string sep;
  int max;
  List want;
};

List run_split(const SplitCase &c) {
  switch (c.form) {
  case SPLIT: return Qel::split(c.text, c.sep, c.max);
  case SPLIT_CHAR: return Qel::split(c.text, c.sep[0], c.max);
  case KEEP_EMPTY: return Qel::split_keep_empty(c.text, c.sep, c.max);
  case KEEP_EMPTY_CHAR: return Qel::split_keep_empty(c.text, c.sep[0], c.max);
  case AT_STRING: return Qel::split_at_string(c.text, c.sep, c.max);
  }
  // Reached only for a form value outside the enum; gives an empty list.
  return {};
}

// max counts splits and -1 means no limit; past the last split the rest stays whole. SPLIT treats
// sep as a set of bytes and drops empty pieces, so ",,a,b" with max 0 skips the leading commas and
// gives "a,b". KEEP_EMPTY on "a:::b" takes the first "::" from the left and leaves ":b". Empty
// text gives no pieces in every form.
const SplitCase split_cases[] = {
  {SPLIT_CHAR, "a,,b,", ",", -1, {"a", "b"}},
  {SPLIT_CHAR, ",,,", ",", -1, {}},
  {SPLIT_CHAR, "", ",", -1, {}},
  {SPLIT, "a b\tc", " \t", -1, {"a", "b", "c"}},
  {SPLIT, "  a \t\tb ", " \t", -1, {"a", "b"}},
  {SPLIT, "abc", "", -1, {"abc"}},
  {SPLIT_CHAR, "a,b,c", ",", 1, {"a", "b,c"}},
  {SPLIT_CHAR, "a,,b,c", ",", 1, {"a", "b,c"}},
  {SPLIT_CHAR, "a,b", ",", 0, {"a,b"}},
  {SPLIT_CHAR, ",,a,b", ",", 0, {"a,b"}},
  {SPLIT_CHAR, "a,b,,", ",", 2, {"a", "b"}},
  {SPLIT, "a,b;c", ",;", 1, {"a", "b;c"}},
  {SPLIT_CHAR, "a,b,c", ",", 5, {"a", "b", "c"}},
  {KEEP_EMPTY_CHAR, "a,,b,", ",", -1, {"a", "", "b", ""}},
  {KEEP_EMPTY_CHAR, ",", ",", -1, {"", ""}},
  {KEEP_EMPTY_CHAR, "", ",", -1, {}},
  {KEEP_EMPTY_CHAR, "a,,b", ",", 1, {"a", ",b"}},
  {KEEP_EMPTY_CHAR, "a,b", ",", 0, {"a,b"}},
  {KEEP_EMPTY_CHAR, "a,", ",", 1, {"a", ""}},
  {KEEP_EMPTY_CHAR, "abc", ",", -1, {"abc"}},
  {KEEP_EMPTY, "a::b::::c", "::", -1, {"a", "b", "", "c"}},
  {KEEP_EMPTY, "::a::", "::", -1, {"", "a", ""}},
  {KEEP_EMPTY, "a:::b", "::", -1, {"a", ":b"}},
  {KEEP_EMPTY, "a::b::c", "::", 1, {"a", "b::c"}},
  {AT_STRING, "a::b::::c", "::", -1, {"a", "b", "c"}},
  {AT_STRING, "::::", "::", -1, {}},
  {AT_STRING, "", "::", -1, {}},
  {AT_STRING, "::a::::b::c", "::", 1, {"a", "b::c"}},
  {AT_STRING, "a:::b", "::", -1, {"a", ":b"}},
};

TEST(Split, AllFormsWithAndWithoutLimits) {
  for (const auto &c : split_cases)
    EXPECT_EQ(run_split(c), c.want) << "form " << c.form << " text '" << c.text << "' max " << c.max;
}

TEST(Split, EmptyStringSeparatorIsRejected) {
  try {
    // Only the string-separator forms reject an empty separator, with the function name as the
    // message. SPLIT with an empty set just returns the whole text.
    Qel::split_keep_empty("abc", "", -1);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "split_keep_empty");
  }
  try {
    Qel::split_at_string("abc", "");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "split_at_string");
  }
}

// Python's str.split(sep, maxsplit) keeps empty pieces and limits the same way as
// split_keep_empty (it differs only for an empty string, left out here).
TEST(Split, KeepEmptyAgreesWithPython) {
  std::mt19937 rng(777);
  // max ranges over -1 to 4, which covers no limit, zero splits and more splits than there are
  // separators.
  std::uniform_int_distribution<int> length(1, 12), pick(0, 3), limit(-1, 4);
  const char alphabet[] = "ab,:";
  struct Input { std::string text, sep; int max; };
  std::vector<Input> inputs;
  for (int i = 0; i < 300; ++i) {
    Input in;
    in.text.resize(static_cast<std::size_t>(length(rng)));
    for (char &c : in.text)
      c = alphabet[pick(rng)];
    // ",:" is passed as a whole string separator, matching how Python treats sep.
    in.sep = (i % 3 == 0 ? "::" : (i % 3 == 1 ? "," : ",:"));
    in.max = limit(rng);
    inputs.push_back(in);
  }
  // Each line is cut at spaces into text, sep and max; neither the alphabet nor the separators
  // hold a space. The '[:-1]' drops the empty piece after the final newline. The pieces are
  // printed joined with '|', which never occurs in the texts.
  std::string script = "import sys\nfor line in sys.stdin.read().split('\\n')[:-1]:\n"
                       "    text, sep, m = line.split(' ')\n"
                       "    print('|'.join(text.split(sep, int(m))))\n";
  std::string input_file = testing::TempDir() + "split_input.txt";
  std::string script_file = testing::TempDir() + "split.py";
  {
    FILE *f = std::fopen(input_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const auto &in : inputs)
      std::fprintf(f, "%s %s %d\n", in.text.c_str(), in.sep.c_str(), in.max);
    std::fclose(f);
    f = std::fopen(script_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  // Needs python3 on the path. A nonzero status from pclose fails the test.
  FILE *p = popen(("python3 " + script_file + " < " + input_file).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
    output.append(buf, n);
  ASSERT_EQ(pclose(p), 0);
  List lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  // Each text has at least one byte, so Python prints one nonempty line per input and the counts
  // must match.
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto &in = inputs[i];
    std::string got;
    List pieces = Qel::split_keep_empty(in.text, in.sep, in.max);
    for (std::size_t j = 0; j < pieces.size(); ++j)
      got += (j ? "|" : "") + pieces[j];
    EXPECT_EQ(got, lines[i]) << in.text << " at '" << in.sep << "' max " << in.max;
  }
}

}  // namespace

}  // namespace utils_test
}  // namespace
