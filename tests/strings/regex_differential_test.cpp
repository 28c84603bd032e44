// Random patterns against two references: the C library's POSIX extended regular
// expressions for the whole match, and a plain transcription of the matching rules
// (every way through the byte code kept, none merged) for every group.

#include <gtest/gtest.h>
#include <regex.h>

#include <memory_resource>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "strings/regex.h"
#include "strings/regex_code.h"

namespace {
namespace regex_differential_test {

namespace {

// Random patterns. In POSIX mode only the syntax both engines read alike: no empty
// alternatives or groups, no reversed ranges, no escapes, no repeated anchors and no
// '{,n}' or '{}'.
class PatternMaker {
public:
  PatternMaker(unsigned seed, bool posix) : rng_(seed), posix_(posix) {}

  std::string pattern() { return expression(0); }

  std::string text() {
    std::string t(pick(1, 8), 'a');
    for (char &c : t) c = "abcd"[pick(0, 3)];
    return t;
  }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string expression(int depth) {
    std::string e = alternative(depth);
    while (pick(0, 3) == 0) e += "|" + alternative(depth);
    return e;
  }

  std::string alternative(int depth) {
    std::string a;
    int atoms = pick(posix_ ? 1 : 0, 3);
    for (int i = 0; i < atoms; ++i) a += atom(depth);
    return a;
  }

  std::string atom(int depth) {
    switch (pick(0, 9)) {
    case 0:
      // glibc's regexec gets some anchors inside repeated groups wrong: it matches
      // '(b(a?..|(.$c*|[dab-]+c+))){1,2}[a-c]' against all of 'bcabca'.
      if (!posix_ || depth == 0) return pick(0, 1) ? "^" : "$";
      [[fallthrough]];
    case 1:
      if (depth < 3) return "(" + expression(depth + 1) + ")" + repetition();
      [[fallthrough]];
    case 2:
      return set() + repetition();
    case 3:
      return "." + repetition();
    case 4:
      if (!posix_) return std::string("\\") + "ab.|"[pick(0, 3)] + repetition();
      [[fallthrough]];
    default:
      return std::string(1, "abcd"[pick(0, 3)]) + repetition();
    }
  }

  std::string set() {
    std::string s = "[";
    if (pick(0, 2) == 0) s += "^";
    if (pick(0, 5) == 0) s += "]";
    int members = pick(1, 3);
    for (int i = 0; i < members; ++i) {
      char low = "abcd"[pick(0, 3)];
      if (pick(0, 2) == 0) {
        char high = "abcd"[pick(0, 3)];
        if (posix_ && high < low) std::swap(low, high);
        s += std::string(1, low) + "-" + high;
      } else {
        s += low;
      }
    }
    if (pick(0, 5) == 0) s += "-";
    return s + "]";
  }

  std::string repetition() {
    switch (pick(0, 12)) {
    case 0:
      return "*";
    case 1:
      return "+";
    case 2:
      return "?";
    case 3:
      return "{" + std::to_string(pick(0, 3)) + "}";
    case 4:
      return "{" + std::to_string(pick(0, 2)) + ",}";
    case 5: {
      int m = pick(0, 2);
      return "{" + std::to_string(m) + "," + std::to_string(m + pick(0, 2)) + "}";
    }
    case 6:
      if (!posix_) return pick(0, 1) ? "{,2}" : "{}";
      return "";
    default:
      return "";
    }
  }

  std::mt19937 rng_;
  bool posix_;
};

TEST(RegexDifferential, WholeMatchAgreesWithPosixRegexec) {
  PatternMaker maker(20240601, true);
  int compared = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string pattern = maker.pattern();
    regex_t posix;
    ASSERT_EQ(regcomp(&posix, pattern.c_str(), REG_EXTENDED), 0) << pattern;
    Qel::Regex ours(pattern);
    for (int k = 0; k < 8; ++k) {
      std::string text = maker.text();
      regmatch_t whole[1];
      bool posix_matched = regexec(&posix, text.c_str(), 1, whole, 0) == 0;
      Qel::RegMatch m = ours.match(text);
      SCOPED_TRACE("pattern '" + pattern + "' text '" + text + "'");
      // A match only at the very end of the text is none here.
      if (!posix_matched || static_cast<std::size_t>(whole[0].rm_so) == text.size()) {
        EXPECT_FALSE(m);
        continue;
      }
      ASSERT_TRUE(m);
      EXPECT_EQ(m.group(0).begin, static_cast<std::size_t>(whole[0].rm_so));
      EXPECT_EQ(m.group(0).end, static_cast<std::size_t>(whole[0].rm_eo));
      ++compared;
    }
    regfree(&posix);
  }
  EXPECT_GT(compared, 5000);
}

// The matching rules as they read: a list of threads per text position, each with its
// own records, run in order; no two threads are ever merged. Gives up (returns false)
// when a step holds more than `cap` threads, as repeated empty matches make it grow
// without end.
struct Record {
  bool matched = false;
  std::size_t begin = 0, end = 0;
};

bool better(const Record &x, const Record &y) {
  return x.matched && (!y.matched || x.begin < y.begin || (x.begin == y.begin && x.end > y.end));
}

bool reference_match(const std::string &code, unsigned groups, const std::string &text, std::vector<Record> &best,
                     std::size_t cap) {
  using namespace Qel::RegexCode;
  best.assign(groups, Record());
  if (text.empty()) return true;
  auto word = [&](std::size_t pc) {
    return static_cast<unsigned>(static_cast<unsigned char>(code[pc + 1]) |
                                 static_cast<unsigned char>(code[pc + 2]) << 8);
  };
  // The threads' records come from a pool of the call's own, and both lists keep their
  // room from step to step: under the sanitizers the allocator's bookkeeping for every
  // copy took most of the test's time.
  std::pmr::unsynchronized_pool_resource pool;
  struct Thread {
    std::size_t pc;
    std::pmr::vector<Record> records;
  };
  std::vector<Thread> list, kept;
  for (std::size_t s = 0; s < text.size(); ++s) {
    list.clear();
    list.push_back({0, std::pmr::vector<Record>(groups, &pool)});
    bool result = false;
    for (std::size_t p = s; !list.empty(); ++p) {
      bool at_end = p == text.size();
      unsigned ch = at_end ? 0 : static_cast<unsigned char>(text[p]);
      kept.clear();
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.size() > cap) return false;
        // Nothing reads a thread again once it has run; its records move on.
        Thread t = std::move(list[i]);
        bool negate = false;
        while (t.pc < code.size()) {
          unsigned op = static_cast<unsigned char>(code[t.pc]);
          if (op == JUMP || op == ND_JUMP) {
            std::size_t target = t.pc + 3 + static_cast<std::int16_t>(word(t.pc));
            if (op == ND_JUMP) list.push_back({target, std::pmr::vector<Record>(t.records, &pool)});
            t.pc = op == JUMP ? target : t.pc + 3;
          } else if (op == GROUP_BEGIN || op == GROUP_END) {
            Record &r = t.records[word(t.pc)];
            if (!r.matched && op == GROUP_BEGIN) r.begin = p;
            if (!r.matched && op == GROUP_END) {
              r.matched = true;
              r.end = p;
              if (word(t.pc) == 0) {
                result = true;
                for (unsigned g = 0; g < groups; ++g) {
                  if (better(t.records[g], best[g])) {
                    best.assign(t.records.begin(), t.records.end());
                    break;
                  }
                  if (better(best[g], t.records[g])) break;
                }
              }
            }
            t.pc += 3;
          } else if (op == NEGATE) {
            negate = true;
            t.pc += 1;
          } else if (op == MATCH_BEGIN || op == MATCH_END) {
            if ((op == MATCH_BEGIN ? p == 0 : at_end) == negate) break;
            negate = false;
            t.pc += 1;
          } else {
            bool passed = false;
            std::size_t size = 1;
            if (op == MATCH_CHAR) {
              passed = !at_end && ch == static_cast<unsigned char>(code[t.pc + 1]), size = 2;
            } else if (op == MATCH_RANGE) {
              passed = !at_end && ch >= static_cast<unsigned char>(code[t.pc + 1]) &&
                       ch <= static_cast<unsigned char>(code[t.pc + 2]);
              size = 3;
            } else if (op == MATCH_MASK) {
              passed = !at_end && (static_cast<unsigned char>(code[t.pc + 1 + ch / 8]) >> (ch % 8) & 1);
              size = 33;
            } else if (op == MATCH_ANY) {
              passed = !at_end;
            }
            if (passed != negate) kept.push_back({t.pc + size, std::move(t.records)});
            break;
          }
        }
      }
      if (at_end) break;
      list.swap(kept);
    }
    if (result) return true;
  }
  best.clear();
  return true;
}

// Patterns over the one letter 'a' with at least five groups, nested and repeated, and
// texts of one to eight letters: the threads at one place then differ only in their
// group records, and many of them beat none of the others.
class GroupHeavyMaker {
public:
  explicit GroupHeavyMaker(unsigned seed) : rng_(seed) {}

  std::string pattern() {
    for (;;) {
      groups_ = 0;
      std::string p = expression(0);
      if (groups_ >= 5) return p;
    }
  }

  std::string text() { return std::string(pick(1, 8), 'a'); }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string expression(int depth) {
    std::string e = alternative(depth);
    while (pick(0, 3) == 0) e += "|" + alternative(depth);
    return e;
  }

  std::string alternative(int depth) {
    std::string a;
    for (int atoms = pick(0, 3); atoms > 0; --atoms) a += atom(depth);
    return a;
  }

  std::string atom(int depth) {
    if (depth < 4 && pick(0, 1)) {
      ++groups_;
      return "(" + expression(depth + 1) + ")" + repetition();
    }
    return "a" + repetition();
  }

  std::string repetition() {
    switch (pick(0, 9)) {
    case 0:
      return "*";
    case 1:
      return "+";
    case 2:
    case 3:
      return "?";
    case 4:
      return "{1,2}";
    default:
      return "";
    }
  }

  std::mt19937 rng_;
  int groups_ = 0;
};

// Matches with both and compares every group record; false when the reference gave up.
bool agrees_with_reference(const Qel::Regex &ours, const std::string &pattern, const std::string &text,
                           bool &matched, std::size_t cap = 2000) {
  std::vector<Record> want;
  if (!reference_match(ours.get_code(), ours.get_group_count(), text, want, cap)) return false;
  Qel::RegMatch m = ours.match(text);
  SCOPED_TRACE("pattern '" + pattern + "' text '" + text + "'");
  matched = static_cast<bool>(m);
  EXPECT_EQ(m.size(), want.size());
  if (m.size() != want.size()) return true;
  for (unsigned g = 0; g < want.size(); ++g) {
    EXPECT_EQ(m.group(g).matched, want[g].matched) << "group " << g;
    if (!want[g].matched) continue;
    EXPECT_EQ(m.group(g).begin, want[g].begin) << "group " << g;
    EXPECT_EQ(m.group(g).end, want[g].end) << "group " << g;
    EXPECT_EQ(m.group(g).text, text.substr(want[g].begin, want[g].end - want[g].begin)) << "group " << g;
  }
  return true;
}

TEST(RegexDifferential, GroupsAgreeWithUnmergedThreads) {
  PatternMaker maker(777, false);
  int compared = 0, matched = 0;
  for (int n = 0; n < 1500; ++n) {
    std::string pattern = maker.pattern();
    Qel::Regex ours(pattern);
    for (int k = 0; k < 8; ++k) {
      bool success = false;
      if (!agrees_with_reference(ours, pattern, maker.text(), success)) continue;
      ++compared;
      matched += success;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 8000);
  EXPECT_GT(matched, 3000);
}

TEST(RegexDifferential, GroupHeavyPatternsAgreeWithUnmergedThreads) {
  GroupHeavyMaker maker(2024);
  int compared = 0, matched = 0;
  while (compared < 10000) {
    std::string pattern = maker.pattern();
    Qel::Regex ours(pattern);
    for (int k = 0; k < 8; ++k) {
      bool success = false;
      if (!agrees_with_reference(ours, pattern, maker.text(), success, 200)) continue;
      ++compared;
      matched += success;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(matched, 5000);
}

// Records that differ when threads no other beats are dropped for want of room.
struct GroupCase {
  const char *pattern;
  const char *text;
  unsigned group;
  std::size_t begin, end;
};

const GroupCase group_cases[] = {
    {"(((a*)a(a?a*)?)(()()()()()())?(a*))+", "aaa", 4, 3, 3},
    {"(((a)?())((a)*a?(a|a?)?)(()?(a)*())(()())())", "a", 7, 1, 1},
};

TEST(RegexDifferential, GroupsThatFewThreadsWouldLose) {
  for (const auto &c : group_cases) {
    Qel::Regex ours(c.pattern);
    Qel::RegMatch m = ours.match(c.text);
    SCOPED_TRACE(c.pattern);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m.group(c.group).matched);
    EXPECT_EQ(m.group(c.group).begin, c.begin);
    EXPECT_EQ(m.group(c.group).end, c.end);
    bool success = false;
    EXPECT_TRUE(agrees_with_reference(ours, c.pattern, c.text, success));
  }
}

}  // namespace

}  // namespace regex_differential_test
}  // namespace
