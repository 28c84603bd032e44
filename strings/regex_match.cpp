#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/except.h"
#include "strings/regex.h"
#include "strings/regex_code.h"

namespace Qel {

RegMatch::RegMatch(const std::string &text, const std::vector<Group> &groups) : groups_(groups) { fill(text); }

RegMatch::RegMatch(const std::string &text, std::vector<Group> &&groups) : groups_(std::move(groups)) { fill(text); }

void RegMatch::fill(const std::string &text) {
  for (Group &g : groups_) {
    if (!g.matched) continue;
    g.length = g.end - g.begin;
    g.text.assign(text, g.begin, g.length);
  }
}

const RegMatch::Group &RegMatch::group(unsigned i) const {
  if (i >= groups_.size()) throw std::out_of_range("RegMatch::group");
  return groups_[i];
}

namespace RegexCode {

namespace {

constexpr std::size_t NOT_MATCHED = SIZE_MAX;
constexpr std::uint32_t NO_THREAD = UINT32_MAX;
// The code position of a thread ended before it ran; beyond any code.
constexpr std::uint32_t ENDED = UINT32_MAX;
// Threads at one code position whose records none beats, at most, in the pass over all
// groups at once. Open groups begun at different places let their number grow with a
// power of the text length; past this bound the pass gives way to one pass per group
// (GroupByGroup), whose threads at one position stay few however long the text.
constexpr unsigned max_rivals = 4;

// A group record while matching; end is NOT_MATCHED until the group has taken part, and
// begin until it has begun.
struct Record {
  std::size_t begin;
  std::size_t end;
};

// Patterns have few groups: copies and comparisons of a fixed small size are inlined,
// where a call to memcpy would cost more than the copy.
inline void copy_records(Record *to, const Record *from, unsigned groups) {
  switch (groups) {
  case 1:
    std::memcpy(to, from, 1 * sizeof(Record));
    return;
  case 2:
    std::memcpy(to, from, 2 * sizeof(Record));
    return;
  case 3:
    std::memcpy(to, from, 3 * sizeof(Record));
    return;
  case 4:
    std::memcpy(to, from, 4 * sizeof(Record));
    return;
  default:
    std::memcpy(to, from, groups * sizeof(Record));
  }
}

// Whether a thread with records a ends, whatever it meets from text position p on, in a
// match at least as good (by AllGroups::offer) as a thread at the same code position with
// records b. Both meet the same operations from here: a group that has ended keeps its
// records, one that has not may get its begin reset to some position from p on, or its
// end set. Going group by group as offer does, a group decides for a where it wins in
// every future; two open groups where a's begin is the earlier tie or go a's way, so
// the later groups decide the ties. Group 0 is never begun again: of two threads from
// different starts, the earlier start wins.
inline bool records_at_least_as_good(const Record *a, const Record *b, unsigned groups, std::size_t p) {
  if (a[0].begin != b[0].begin) return a[0].begin < b[0].begin;
  for (unsigned g = 1; g < groups; ++g) {
    const Record &x = a[g], &y = b[g];
    if (x.begin == y.begin && x.end == y.end) continue;
    const bool x_ended = x.end != NOT_MATCHED, y_ended = y.end != NOT_MATCHED;
    if (x_ended && y_ended) return x.begin < y.begin || (x.begin == y.begin && x.end > y.end);
    if (x_ended) return x.begin < y.begin && x.begin < p;
    if (y_ended || x.begin > y.begin) return false;
  }
  return true;
}

[[noreturn]] void invalid() { throw internal_error("invalid instruction in regex bytecode"); }

// The threads waiting at one text position: each a code position and its records.
// Threads at the same code position meet the same operations from here on, so a list
// drops a thread whose records cannot end in a better match than those of one it holds
// (its rule says when), and ends a thread not yet run whose records the new one beats.
// Without this, patterns with many groups keep a thread for every combination of group
// records, a number that grows with a power of the text length. It also ends loops over
// sub-expressions that match the empty string ('(a*)*'): their records stop changing
// after a pass or two, and the repeated threads are dropped.
struct ThreadList {
  // The arrays only grow; count says how much of them is in use.
  std::vector<std::uint32_t> pcs;
  std::vector<std::uint32_t> next;   // the previous thread at the same code position
  std::vector<Record> records;       // `groups` per thread
  std::vector<std::uint64_t> stamp;  // per code position: the generation of `head`
  std::vector<std::uint32_t> head;   // per code position: the latest thread there
  std::uint64_t generation = 0;
  std::size_t count = 0, capacity = 0;
  // Threads before this one have run (Matcher::step) and can no longer be ended.
  std::size_t done = 0;
  std::size_t position = 0;
  unsigned groups = 0;

  void reset(std::size_t code_size, unsigned group_count, std::uint64_t new_generation,
             std::size_t new_position) {
    if (stamp.size() < code_size) {
      stamp.resize(code_size, 0);
      head.resize(code_size, NO_THREAD);
    }
    if (groups != group_count) {
      groups = group_count;
      capacity = std::min(pcs.size(), records.size() / groups);
    }
    count = 0;
    done = 0;
    position = new_position;
    generation = new_generation;
  }
  std::size_t size() const { return count; }

  template <class Rule>
  [[gnu::always_inline]] void add(std::size_t pc, const Record *recs, Rule &rule) {
    if (!rule.viable(recs, position)) return;
    std::uint32_t previous = NO_THREAD;
    if (stamp[pc] == generation) {
      unsigned kept = 0;
      for (std::uint32_t *link = &head[pc]; *link != NO_THREAD;) {
        const std::uint32_t t = *link;
        const Record *theirs = &records[t * std::size_t{groups}];
        if (rule.at_least_as_good(theirs, recs, position)) return;
        if (t >= done && rule.at_least_as_good(recs, theirs, position)) {
          pcs[t] = ENDED;
          *link = next[t];
          continue;
        }
        link = &next[t];
        ++kept;
      }
      if (rule.too_many(kept)) return;
      previous = head[pc];
    }
    if (count == capacity) grow();
    stamp[pc] = generation;
    head[pc] = static_cast<std::uint32_t>(count);
    next[count] = previous;
    pcs[count] = static_cast<std::uint32_t>(pc);
    copy_records(&records[count * std::size_t{groups}], recs, groups);
    ++count;
  }

  [[gnu::noinline]] void grow() {
    capacity = std::max<std::size_t>(16, 2 * capacity);
    pcs.resize(std::max(pcs.size(), capacity));
    next.resize(std::max(next.size(), capacity));
    records.resize(std::max(records.size(), capacity * groups));
  }
};

// Working state of one thread of the calling program, reused from call to call.
struct Scratch {
  ThreadList lists[2];
  std::vector<Record> cleared;
  std::vector<Record> work;
  std::vector<Record> best;
  std::uint64_t generation = 0;
};

// The size of the character test at pc, or 0 when there is none there (or it is cut off).
inline std::size_t test_size(const unsigned char *code, std::size_t pc, std::size_t code_size) {
  std::size_t size;
  switch (code[pc]) {
  case MATCH_CHAR:
    size = 2;
    break;
  case MATCH_RANGE:
    size = 3;
    break;
  case MATCH_MASK:
    size = 33;
    break;
  case MATCH_ANY:
    size = 1;
    break;
  default:
    return 0;
  }
  return pc + size <= code_size ? size : 0;
}

// The outcome of the character test at pc on ch, without negation.
inline bool test(const unsigned char *code, std::size_t pc, unsigned ch) {
  switch (code[pc]) {
  case MATCH_CHAR:
    return ch == code[pc + 1];
  case MATCH_RANGE:
    return ch >= code[pc + 1] && ch <= code[pc + 2];
  case MATCH_MASK:
    return code[pc + 1 + ch / 8] >> (ch % 8) & 1;
  default:
    return true;
  }
}

// A group record's order, as the comparison of whole matches sees it: matched first,
// then the earlier begin, then the later end.
inline bool better(const Record &x, const Record &y) {
  const bool x_matched = x.end != NOT_MATCHED, y_matched = y.end != NOT_MATCHED;
  return x_matched && (!y_matched || x.begin < y.begin || (x.begin == y.begin && x.end > y.end));
}

// Chooses among threads by all their records at once. It keeps at most max_rivals
// threads that no other beats at one code position, and says when it dropped one more:
// the records of the best match may then be other than those of the matching rules.
class AllGroups {
public:
  AllGroups(unsigned groups, Record *best) : groups_(groups), best_(best) {}

  bool viable(const Record *, std::size_t) const { return true; }
  bool at_least_as_good(const Record *a, const Record *b, std::size_t p) const {
    return records_at_least_as_good(a, b, groups_, p);
  }
  bool too_many(unsigned kept) {
    if (kept < max_rivals) return false;
    cut_ = true;
    return true;
  }
  // After a match, threads of later starts cannot win.
  bool hopeless(const Record *r) const { return r[0].begin > best_[0].begin; }
  // Group g of a thread with records r has ended at p; false ends the thread.
  bool ended(unsigned g, const Record *r, std::size_t) {
    if (g == 0) offer(r);
    return true;
  }
  bool cut() const { return cut_; }

private:
  // Keeps the better of the candidate and the best so far, compared group by group.
  void offer(const Record *candidate) {
    for (unsigned g = 0; g < groups_; ++g) {
      if (better(candidate[g], best_[g])) {
        copy_records(best_, candidate, groups_);
        return;
      }
      if (better(best_[g], candidate[g])) return;
    }
  }

  const unsigned groups_;
  Record *const best_;
  bool cut_ = false;
};

// Whether group record x ends, whatever a thread meets from text position p on, at least
// as good as y, where both threads meet the same operations (see
// records_at_least_as_good).
inline bool group_at_least_as_good(const Record &x, const Record &y, std::size_t p) {
  if (x.begin == y.begin && x.end == y.end) return true;
  const bool x_ended = x.end != NOT_MATCHED, y_ended = y.end != NOT_MATCHED;
  if (x_ended && y_ended) return better(x, y);
  if (x_ended) return x.begin < y.begin && x.begin < p;
  return !y_ended && x.begin < y.begin;
}

// The best record of group g among the ways whose groups 0 to g - 1 end with the records
// found best for them (the targets): the comparison of whole matches decides group by
// group, so the best records are found one group at a time. A thread's hope of ending a
// group h < g with its target rests on where the group stands: ended (with the target,
// or the thread is gone), open since the target's begin, or open otherwise, in this
// order. Past the target's begin, only the first two remain, and past its end only the
// first: the threads at one code and text position differ in few ways, however long the
// text, so none needs to be dropped but those another beats.
class GroupByGroup {
public:
  GroupByGroup(unsigned g, const Record *targets) : g_(g), targets_(targets) {}

  bool viable(const Record *r, std::size_t p) const {
    for (unsigned h = 1; h < g_; ++h) {
      const Record &t = targets_[h];
      if (t.end == NOT_MATCHED || r[h].end != NOT_MATCHED) continue;
      if (p > t.end || (p > t.begin && r[h].begin != t.begin)) return false;
    }
    return true;
  }
  bool at_least_as_good(const Record *a, const Record *b, std::size_t p) const {
    for (unsigned h = 1; h < g_; ++h)
      if (hope(a, h) < hope(b, h)) return false;
    return group_at_least_as_good(a[g_], b[g_], p);
  }
  bool too_many(unsigned) const { return false; }
  bool hopeless(const Record *r) const { return g_ == 0 && r[0].begin > best_.begin; }
  bool ended(unsigned h, const Record *r, std::size_t p) {
    if (h < g_ && (r[h].begin != targets_[h].begin || p != targets_[h].end)) return false;
    if (h != 0) return true;
    for (unsigned k = 1; k < g_; ++k)
      if (targets_[k].end != NOT_MATCHED && r[k].end == NOT_MATCHED) return false;
    if (better(r[g_], best_)) best_ = r[g_];
    return true;
  }
  const Record &best() const { return best_; }

private:
  int hope(const Record *r, unsigned h) const {
    if (r[h].end != NOT_MATCHED) return 2;
    return targets_[h].end != NOT_MATCHED && r[h].begin == targets_[h].begin;
  }

  const unsigned g_;
  const Record *const targets_;
  Record best_{NOT_MATCHED, NOT_MATCHED};
};

// Where one search looks: matches that begin from `from` and before `last`, followed
// up to text position `stop`.
struct Span {
  std::size_t from, last, stop;
};

template <class Rule>
class Matcher {
public:
  Matcher(const std::string &code, unsigned groups, const std::string &text, Scratch &scratch, Rule &rule,
          Span span);

  // Finds the best match, trying every start in one pass over the text.
  bool search();

private:
  // The first position from p on where a match may begin, or none (SIZE_MAX).
  std::size_t next_start(std::size_t p) const;
  void begin_at(ThreadList &list, std::size_t p);
  void step(std::size_t p, ThreadList &current, ThreadList &following);
  unsigned operand(std::size_t pc) const {
    if (pc + 3 > code_.size()) invalid();
    return static_cast<unsigned char>(code_[pc + 1]) | static_cast<unsigned char>(code_[pc + 2]) << 8;
  }
  std::size_t jump_target(std::size_t pc) const {
    auto target = static_cast<std::int64_t>(pc + 3) + static_cast<std::int16_t>(operand(pc));
    if (target < 0 || target > static_cast<std::int64_t>(code_.size())) invalid();
    return static_cast<std::size_t>(target);
  }
  unsigned group(std::size_t pc) const {
    unsigned g = operand(pc);
    if (g >= groups_) invalid();
    return g;
  }

  const std::string &code_;
  const unsigned groups_;
  const std::string &text_;
  Scratch &s_;
  Rule &rule_;
  bool result_ = false;
  // The test that follows GROUP_BEGIN 0 (the compiler always puts it first), or -1.
  int first_ = -1;
  const std::size_t from_;
  // Matches begin before this position; a text never matches at its very end.
  std::size_t last_;
  const std::size_t stop_;
};

template <class Rule>
Matcher<Rule>::Matcher(const std::string &code, unsigned groups, const std::string &text, Scratch &scratch,
                       Rule &rule, Span span)
    : code_(code), groups_(groups), text_(text), s_(scratch), rule_(rule), from_(span.from),
      last_(std::min(span.last, text.size())), stop_(span.stop) {
  if (code.size() > 4 && static_cast<unsigned char>(code[0]) == GROUP_BEGIN && code[1] == 0 && code[2] == 0)
    first_ = static_cast<unsigned char>(code[3]);
  if (first_ == MATCH_BEGIN) last_ = std::min<std::size_t>(last_, 1);
}

// A start is hopeless where the first test fails, so the starts skip to where it passes.
template <class Rule>
std::size_t Matcher<Rule>::next_start(std::size_t p) const {
  if (p >= last_) return SIZE_MAX;
  if (first_ != MATCH_CHAR) return p;
  const void *found = std::memchr(text_.data() + p, code_[4], last_ - p);
  return found ? static_cast<std::size_t>(static_cast<const char *>(found) - text_.data()) : SIZE_MAX;
}

template <class Rule>
void Matcher<Rule>::begin_at(ThreadList &list, std::size_t p) {
  Record *work = s_.work.data();
  copy_records(work, s_.cleared.data(), groups_);
  work[0].begin = p;
  list.add(0, work, rule_);
}

// Threads of every start run side by side: a thread of a later start that meets one of
// an earlier start at the same code position is dropped, so each text position costs
// about what one start costs, not one run per start.
template <class Rule>
bool Matcher<Rule>::search() {
  ThreadList *current = &s_.lists[0], *following = &s_.lists[1];
  result_ = false;
  if (code_.empty()) return false;
  for (std::size_t p = next_start(from_); p != SIZE_MAX; p = next_start(p + 1)) {
    current->reset(code_.size(), groups_, ++s_.generation, p);
    begin_at(*current, p);
    for (;; ++p) {
      following->reset(code_.size(), groups_, ++s_.generation, p + 1);
      step(p, *current, *following);
      if (p == stop_) return result_;
      if (!result_ && next_start(p + 1) == p + 1) begin_at(*following, p + 1);
      std::swap(current, following);
      if (!current->size()) break;
    }
    if (result_) return true;
  }
  return result_;
}

// Runs every thread of current at text position p, including those it adds on the way;
// threads that pass a character test go on in following.
template <class Rule>
void Matcher<Rule>::step(std::size_t p, ThreadList &current, ThreadList &following) {
  const auto *code = reinterpret_cast<const unsigned char *>(code_.data());
  const std::size_t code_size = code_.size();
  const bool at_end = p == text_.size();
  const unsigned ch = at_end ? 0 : static_cast<unsigned char>(text_[p]);
  Record *work = s_.work.data();
  const unsigned groups = groups_;

  for (std::size_t t = 0; t < current.count; ++t) {
    current.done = t + 1;
    std::size_t pc = current.pcs[t];
    if (result_ && rule_.hopeless(&current.records[t * std::size_t{groups}])) continue;
    // The thread reads its records where they lie until it changes one; adding to
    // current may move them, so they are looked up afresh each time.
    bool copied = false;
    auto records = [&]() -> Record * { return copied ? work : &current.records[t * std::size_t{groups}]; };
    auto writable = [&]() {
      if (!copied) copy_records(work, &current.records[t * std::size_t{groups}], groups);
      copied = true;
      return work;
    };
    bool negate = false;
    while (pc < code_size) {
      bool passed;
      std::size_t length;
      switch (code[pc]) {
      case JUMP:
        pc = jump_target(pc);
        continue;
      case ND_JUMP: {
        std::size_t target = jump_target(pc);
        if (target >= code_size) {
          pc += 3;
          continue;
        }
        // A new thread at a character test would do nothing but the test: take the
        // test now and hand a passing thread straight to the next position.
        std::size_t size = test_size(code, target, code_size);
        if (size) {
          if (!at_end && test(code, target, ch) && target + size < code_size)
            following.add(target + size, records(), rule_);
        } else {
          // Records about to move while they are copied are copied aside first.
          if (!copied && current.count == current.capacity) writable();
          current.add(target, records(), rule_);
        }
        pc += 3;
        continue;
      }
      case GROUP_BEGIN: {
        unsigned g = group(pc);
        const Record &r = records()[g];
        if (r.end == NOT_MATCHED && r.begin != p) writable()[g].begin = p;
        pc += 3;
        continue;
      }
      case GROUP_END: {
        unsigned g = group(pc);
        if (records()[g].end == NOT_MATCHED) {
          writable()[g].end = p;
          if (!rule_.ended(g, work, p)) {
            pc = code_size;  // it cannot win: the thread ends
            continue;
          }
          if (g == 0) result_ = true;
        }
        pc += 3;
        continue;
      }
      case NEGATE:
        negate = true;
        ++pc;
        continue;
      case MATCH_BEGIN:
      case MATCH_END:
        if ((code[pc] == MATCH_BEGIN ? p == 0 : at_end) == negate) {
          pc = code_size;  // failed: the thread ends
          continue;
        }
        negate = false;
        ++pc;
        continue;
      case MATCH_CHAR:
      case MATCH_RANGE:
      case MATCH_MASK:
      case MATCH_ANY:
        length = test_size(code, pc, code_size);
        if (!length) invalid();
        passed = !at_end && test(code, pc, ch);
        break;
      default:
        invalid();
      }
      // A character test ends the thread's step; after a pass it goes on at p + 1, where
      // there is no p + 1 at the end of the text.
      if (passed != negate && !at_end && pc + length < code_size) following.add(pc + length, records(), rule_);
      break;
    }
  }
}

// The best records group by group, after a pass over all groups had to drop threads.
// Group 0 first, over every start; then each further group, over the one start and
// length of the match.
void best_group_by_group(const std::string &code, unsigned groups, const std::string &text, Scratch &s) {
  Record *best = s.best.data();
  Span span{0, text.size(), text.size()};
  for (unsigned g = 0; g < groups; ++g) {
    GroupByGroup rule(g, best);
    Matcher<GroupByGroup>(code, groups, text, s, rule, span).search();
    best[g] = rule.best();
    if (g == 0) span = Span{best[0].begin, best[0].begin + 1, best[0].end};
  }
}

}  // namespace

RegMatch run(const std::string &code, unsigned group_count, const std::string &text) {
  if (text.empty()) return RegMatch();
  if (group_count == 0) invalid();

  thread_local Scratch scratch;
  // A group not yet begun has the latest begin of all: whatever begins it later begins it
  // no earlier than any begin already seen.
  scratch.cleared.assign(group_count, Record{NOT_MATCHED, NOT_MATCHED});
  scratch.work.resize(group_count);
  scratch.best.assign(group_count, Record{0, NOT_MATCHED});
  AllGroups rule(group_count, scratch.best.data());
  Matcher<AllGroups> matcher(code, group_count, text, scratch, rule, Span{0, text.size(), text.size()});
  if (!matcher.search()) return RegMatch();
  if (rule.cut()) best_group_by_group(code, group_count, text, scratch);
  std::vector<RegMatch::Group> groups(group_count);
  for (unsigned g = 0; g < group_count; ++g) {
    const Record &r = scratch.best[g];
    if (r.end == NOT_MATCHED) continue;
    groups[g].matched = true;
    groups[g].begin = r.begin;
    groups[g].end = r.end;
  }
  return RegMatch(text, std::move(groups));
}

}  // namespace RegexCode

}  // namespace Qel
