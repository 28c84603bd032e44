#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "strings/regex.h"
#include "strings/regex_code.h"
#include "tests/support/project_paths.h"

namespace {
namespace regex_match_test {

namespace {

struct Want {
  bool matched;
  std::size_t begin, end;
  std::string text;
};

struct MatchCase {
  std::string pattern, text;
  std::vector<Want> groups;  // none: the match fails
};

// Expected groups worked out by hand from the tie-breaks: leftmost start, then the
// longest whole match, then group by group a group that took part, the earlier begin,
// the later end; a group in a repetition keeps its first completed pass.
const MatchCase match_cases[] = {
    {"^([0-9]+)x([0-9]+)$", "1920x1080", {{true, 0, 9, "1920x1080"}, {true, 0, 4, "1920"}, {true, 5, 9, "1080"}}},
    {"^([0-9]+)x([0-9]+)$", "1920x", {}},
    {"^([0-9]+)x([0-9]+)$", "x1080", {}},
    {"^([0-9]+)x([0-9]+)$", "", {}},
    {"b", "abc", {{true, 1, 2, "b"}}},
    {"(a)|b", "b", {{true, 0, 1, "b"}, {false, 0, 0, ""}}},
    {"a|ab", "abc", {{true, 0, 2, "ab"}}},
    {"(a|ab)(c|bcd)", "abcd", {{true, 0, 4, "abcd"}, {true, 0, 1, "a"}, {true, 1, 4, "bcd"}}},
    {"(a|b)*", "ab", {{true, 0, 2, "ab"}, {true, 0, 1, "a"}}},
    {"(a|b){2}", "ba", {{true, 0, 2, "ba"}, {true, 0, 1, "b"}}},
    {"", "a", {{true, 0, 0, ""}}},
    {"", "", {}},
    {"^$", "a", {}},
    {"$", "abc", {}},
    {"x*", "abc", {{true, 0, 0, ""}}},
    {"c$", "abc", {{true, 2, 3, "c"}}},
    {"^b", "abc", {}},
    {"a^b", "ab", {}},
    {"(^a|b)+", "ab", {{true, 0, 2, "ab"}, {true, 0, 1, "a"}}},
    {"[^a]", "ab", {{true, 1, 2, "b"}}},
    {"[^/]+", "dir/file", {{true, 0, 3, "dir"}}},
    {"\\.qdc$", "a.qdc.qdc", {{true, 5, 9, ".qdc"}}},
    {"\xC3\xA9", "caf\xC3\xA9", {{true, 3, 5, "\xC3\xA9"}}},
    {"[^a]", "\xE9", {{true, 0, 1, "\xE9"}}},
    {"[\x80-\xFF]+", "ab\xC3\xA9" "c", {{true, 2, 4, "\xC3\xA9"}}},
    {"[^\\]", "\\x", {{true, 1, 2, "x"}}},
    {"a.b", "a\nb", {{true, 0, 3, "a\nb"}}},
    {"[z-a]", "az", {}},
    // a group that took part beats one that did not
    {"(a)|(a)", "a", {{true, 0, 1, "a"}, {true, 0, 1, "a"}, {false, 0, 0, ""}}},
    {"(a)?a", "a", {{true, 0, 1, "a"}, {false, 0, 0, ""}}},
    {"(a?)a", "a", {{true, 0, 1, "a"}, {true, 0, 0, ""}}},
    // the later end wins for group 1
    {"(a*)(a*)", "aa", {{true, 0, 2, "aa"}, {true, 0, 2, "aa"}, {true, 2, 2, ""}}},
    {"(x)?x?(x)?", "xx", {{true, 0, 2, "xx"}, {true, 0, 1, "x"}, {true, 1, 2, "x"}}},
    // the earlier begin wins for group 1: (x) can be any of the three
    {"x*(x)x*", "xxx", {{true, 0, 3, "xxx"}, {true, 0, 1, "x"}}},
    // the leftmost start wins over a longer match further on
    {"a|bcd", "xbcda", {{true, 1, 4, "bcd"}}},
    // repetitions of sub-expressions that match the empty string end, and match
    {"(a*)*", "aab", {{true, 0, 2, "aa"}, {true, 0, 2, "aa"}}},
    {"(a*)+b", "aab", {{true, 0, 3, "aab"}, {true, 0, 2, "aa"}}},
    {"()*", "a", {{true, 0, 0, ""}, {true, 0, 0, ""}}},
    {"(|a)*", "aa", {{true, 0, 2, "aa"}, {true, 0, 1, "a"}}},
    {"(^|a)*$", "aa", {{true, 0, 2, "aa"}, {true, 0, 1, "a"}}},
    {"(a|b*)*c", "abbc", {{true, 0, 4, "abbc"}, {true, 0, 1, "a"}}},
};

TEST(RegexMatch, FindsTheLeftmostLongestMatchAndItsGroups) {
  for (const auto &c : match_cases) {
    Qel::RegMatch m = Qel::Regex(c.pattern).match(c.text);
    SCOPED_TRACE("pattern '" + c.pattern + "' text '" + c.text + "'");
    ASSERT_EQ(static_cast<bool>(m), !c.groups.empty());
    ASSERT_EQ(m.size(), c.groups.size());
    for (unsigned g = 0; g < c.groups.size(); ++g) {
      const auto &got = m.group(g);
      const auto &want = c.groups[g];
      EXPECT_EQ(got.matched, want.matched) << "group " << g;
      EXPECT_EQ(got.begin, want.begin) << "group " << g;
      EXPECT_EQ(got.end, want.end) << "group " << g;
      EXPECT_EQ(got.length, want.end - want.begin) << "group " << g;
      EXPECT_EQ(got.text, want.text) << "group " << g;
    }
  }
}

TEST(RegexMatch, GroupIndexPastTheEndThrows) {
  Qel::RegMatch m = Qel::Regex("^([0-9]+)x([0-9]+)$").match("1920x1080");
  ASSERT_EQ(m.size(), 3u);
  try {
    m.group(3);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "RegMatch::group");
  }
  Qel::RegMatch failed = Qel::Regex("a").match("b");
  EXPECT_FALSE(failed);
  EXPECT_THROW(failed.group(0), std::out_of_range);
  EXPECT_THROW(Qel::RegMatch().group(0), std::out_of_range);
}

TEST(RegMatch, FillsLengthAndTextOfMatchedGroups) {
  Qel::RegMatch m("hello", {{true, 1, 3, 0, ""}, {false, 0, 0, 0, ""}});
  EXPECT_EQ(m.group(0).length, 2u);
  EXPECT_EQ(m.group(0).text, "el");
  EXPECT_EQ(m.group(1).text, "");
}

TEST(RegexMatch, InvalidInstructionsAreInternalErrors) {
  const std::string codes[] = {
      std::string("\x00", 1),
      std::string("\x03\x00\x00\x0C", 4),
      std::string("\x03\x00\x00\x08", 4),      // MATCH_CHAR without its byte
      std::string("\x03\x05\x00\x04\x00\x00", 6),  // group 5 of 1
      std::string("\x01\x00\x01", 3),          // jump past the end of the code
  };
  for (const auto &code : codes) {
    try {
      Qel::RegexCode::run(code, 1, "ab");
      ADD_FAILURE() << Qel::RegexCode::listing(code);
    } catch (const Qel::internal_error &e) {
      EXPECT_STREQ(e.what(), "invalid instruction in regex bytecode");
    }
  }
  // An instruction no thread reaches is never looked at.
  EXPECT_FALSE(Qel::RegexCode::run(std::string("\x08x\x00", 3), 1, "ab"));
}

TEST(RegexMatch, OptionalAtomsDoNotMultiplyThreads) {
  // Without merging equal threads this would run 2^30 ways.
  std::string text(30, 'a');
  auto started = std::chrono::steady_clock::now();
  Qel::RegMatch m = Qel::Regex("(a?){30}a{30}").match(text);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(m);
  EXPECT_EQ(m.group(0).text, text);
  // a{30} needs every 'a', so every pass of (a?) is empty; the first is kept.
  EXPECT_TRUE(m.group(1).matched);
  EXPECT_EQ(m.group(1).begin, 0u);
  EXPECT_EQ(m.group(1).end, 0u);
  EXPECT_LT(seconds, 5.0);
}

TEST(RegexMatch, GroupsEndingAtManyPlacesDoNotMultiplyThreads) {
  // Each of groups 2 to 5 may first end at any of the 60 positions: kept apart, the
  // combinations of their records would make 60^4 threads at the end of the text.
  const std::string text = std::string(60, 'a') + "b";
  auto started = std::chrono::steady_clock::now();
  Qel::RegMatch m = Qel::Regex("(a|(a)|(a)|(a)|(a))*b").match(text);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(m);
  EXPECT_EQ(m.group(0).text, text);
  // A group keeps the records of the pass where it first ended. The best match takes
  // group 2 in the first pass, so group 1 and 2 are (0, 1); then groups 3, 4 and 5 at
  // their earliest, in the next three passes.
  const std::size_t want[][2] = {{0, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}};
  for (unsigned g = 1; g <= 5; ++g) {
    ASSERT_TRUE(m.group(g).matched) << g;
    EXPECT_EQ(m.group(g).begin, want[g - 1][0]) << g;
    EXPECT_EQ(m.group(g).end, want[g - 1][1]) << g;
  }
  EXPECT_LT(seconds, 5.0);
}

TEST(RegexMatch, EveryStartIsTriedInOnePass) {
  // Run start by start, the 20000 starts would each read to the end of the text.
  const std::string text(20000, 'a');
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(Qel::Regex("(a|b)*c").match(text));
  // The leftmost start wins over the longer match of a later one: "ab" at 19999 would do,
  // but "a" alone matches from 0.
  Qel::RegMatch m = Qel::Regex("(a|b)(b*)").match(text + "b");
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(m);
  EXPECT_EQ(m.group(0).begin, 0u);
  EXPECT_EQ(m.group(0).end, 1u);
  EXPECT_EQ(m.group(2).length, 0u);
  EXPECT_LT(seconds, 5.0);
}

TEST(RegexMatch, PatternsWithOpenGroupsBegunAtManyPlacesRunQuickly) {
  // Patterns the fuzzer made (the text is the pattern itself): groups inside repetitions,
  // open at one place while others begin at another, and groups never begun. Their
  // threads took minutes when an unbegun group counted as begun at 0 and nothing bounded
  // the threads that no other beats.
  for (const char *name : {"many-starts-many-groups", "open-groups-begun-at-many-places"}) {
    std::ifstream file(QelTest::source_dir() + "/fuzz/regressions/regex/" + name, std::ios::binary);
    const std::string pattern{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_GT(pattern.size(), 300u) << name;
    auto started = std::chrono::steady_clock::now();
    (void)Qel::Regex(pattern).match(pattern);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 5.0) << name;
  }
}

}  // namespace

}  // namespace regex_match_test
}  // namespace
