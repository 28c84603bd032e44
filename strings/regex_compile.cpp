#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "strings/regex.h"
#include "strings/regex_code.h"

namespace Qel::RegexCode {

namespace {

constexpr std::size_t NONE = std::string::npos;
// Jump offsets are signed 16-bit: a jump that cannot reach its target makes the pattern
// too large, however long the code around it. Copies made for bounds are limited apart,
// so that nested bounds such as '((a{999}){999}){999}' cannot exhaust memory.
constexpr std::size_t MAX_COPIED_CODE = std::size_t{1} << 20;
constexpr std::int64_t MAX_JUMP = 32767;
constexpr unsigned MAX_GROUP = 65535;
constexpr unsigned UNBOUNDED = 65535;

const char *const TOO_LARGE = "pattern too large";
const char *const TOO_MANY_COPIES = "repetition too large";

// Compiles in one pass over the pattern with an explicit stack of open groups, so that
// deep nesting costs heap, not stack. A first scan pairs the parentheses and chains the
// '|' of each expression, so no part of the pattern is scanned twice.
class Compiler {
public:
  explicit Compiler(const std::string &pattern);
  Program compile();

private:
  struct Frame {
    unsigned group;
    std::size_t open;        // the '(' or NONE for the whole pattern
    std::size_t end;         // the matching ')' or the pattern's size
    std::size_t code_start;  // where the group's code starts
    std::size_t next_bar;    // the next '|' of this expression, or NONE
    std::size_t jumps;       // the ND_JUMP chain of alternatives, or NONE
    std::vector<std::size_t> branches;  // code offsets where the branches start
    std::vector<std::size_t> exits;     // code offsets of the JUMPs ending branches
    std::vector<std::size_t> bars;      // the '|' before branch 1, 2, ...
  };

  [[noreturn]] void fail(const char *reason, std::size_t position) const;
  void scan();
  std::size_t bracket_close(std::size_t open) const;

  void open_group(std::size_t open, std::size_t start, std::size_t end, unsigned group);
  void end_branch(Frame &frame, std::size_t bar);
  void close_group(Frame &frame);
  std::size_t bracket(std::size_t open);
  std::size_t repetition(std::size_t code_start, std::size_t pos);
  std::size_t bound(std::size_t open, unsigned &min, unsigned &max) const;

  void emit(unsigned char byte);
  void emit_jump(Opcode op, std::int64_t offset, std::size_t position);
  void patch_jump(std::size_t at, std::size_t target, std::size_t position);

  const std::string &pattern_;
  const std::size_t size_;
  std::vector<std::size_t> close_of_;   // for each '(', its ')'
  std::vector<std::size_t> first_bar_;  // for each expression start, its first '|'
  std::vector<std::size_t> next_bar_;   // for each '|', the next one of its expression
  std::vector<Frame> frames_;
  std::string code_;
  unsigned groups_ = 0;
};

Compiler::Compiler(const std::string &pattern)
    : pattern_(pattern), size_(pattern.size()), close_of_(size_, NONE), first_bar_(size_ + 1, NONE),
      next_bar_(size_, NONE) {}

void Compiler::fail(const char *reason, std::size_t position) const {
  throw bad_regex(reason, pattern_, position);
}

// The ']' closing the bracket expression at open, or the pattern's size. A ']' right
// after '[' or '[^' is a member.
std::size_t Compiler::bracket_close(std::size_t open) const {
  std::size_t first = open + 1;
  if (first < size_ && pattern_[first] == '^') ++first;
  if (first >= size_) return size_;
  std::size_t close = pattern_.find(']', first + 1);
  return close == NONE ? size_ : close;
}

void Compiler::scan() {
  struct Open {
    std::size_t pos, last_bar;
  };
  std::vector<Open> opens{{NONE, NONE}};
  for (std::size_t i = 0; i < size_; ++i) {
    switch (pattern_[i]) {
    case '\\':
      ++i;
      break;
    case '[':
      i = bracket_close(i);
      break;
    case '(':
      opens.push_back({i, NONE});
      break;
    case ')':
      if (opens.size() == 1) fail("unmatched ')'", i);
      close_of_[opens.back().pos] = i;
      opens.pop_back();
      break;
    case '|': {
      Open &o = opens.back();
      if (o.last_bar == NONE)
        first_bar_[o.pos == NONE ? 0 : o.pos + 1] = i;
      else
        next_bar_[o.last_bar] = i;
      o.last_bar = i;
      break;
    }
    default:
      break;
    }
  }
  if (opens.size() > 1) fail("unmatched '('", opens.back().pos);
}

void Compiler::emit(unsigned char byte) { code_.push_back(static_cast<char>(byte)); }

void Compiler::emit_jump(Opcode op, std::int64_t offset, std::size_t position) {
  if (offset > MAX_JUMP || offset < -MAX_JUMP - 1) fail(TOO_LARGE, position);
  auto bits = static_cast<std::uint16_t>(offset);
  emit(op);
  emit(bits & 0xFF);
  emit(bits >> 8);
}

// Fills in the offset of the jump at `at` so that it leads to target.
void Compiler::patch_jump(std::size_t at, std::size_t target, std::size_t position) {
  std::int64_t offset = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(at + 3);
  if (offset > MAX_JUMP || offset < -MAX_JUMP - 1) fail(TOO_LARGE, position);
  auto bits = static_cast<std::uint16_t>(offset);
  code_[at + 1] = static_cast<char>(bits & 0xFF);
  code_[at + 2] = static_cast<char>(bits >> 8);
}

void Compiler::open_group(std::size_t open, std::size_t start, std::size_t end, unsigned group) {
  if (group > MAX_GROUP) fail("too many groups", open);
  Frame frame{group, open, end, code_.size(), first_bar_[start], NONE, {}, {}, {}};
  emit(GROUP_BEGIN);
  emit(group & 0xFF);
  emit(group >> 8);
  if (frame.next_bar != NONE) {
    // One ND_JUMP per further branch, filled in when the group closes.
    frame.jumps = code_.size();
    for (std::size_t bar = frame.next_bar; bar != NONE; bar = next_bar_[bar]) {
      emit(ND_JUMP);
      emit(0);
      emit(0);
    }
    frame.branches.push_back(code_.size());
  }
  frames_.push_back(std::move(frame));
}

void Compiler::end_branch(Frame &frame, std::size_t bar) {
  frame.exits.push_back(code_.size());
  emit(JUMP);
  emit(0);
  emit(0);
  frame.bars.push_back(bar);
  frame.branches.push_back(code_.size());
}

void Compiler::close_group(Frame &frame) {
  if (frame.jumps != NONE) {
    for (std::size_t i = 1; i < frame.branches.size(); ++i)
      patch_jump(frame.jumps + 3 * (i - 1), frame.branches[i], frame.bars[i - 1]);
    for (std::size_t i = 0; i < frame.exits.size(); ++i)
      patch_jump(frame.exits[i], code_.size(), frame.bars[i]);
  }
  emit(GROUP_END);
  emit(frame.group & 0xFF);
  emit(frame.group >> 8);
}

// Compiles the bracket expression at open; returns the position after its ']'.
std::size_t Compiler::bracket(std::size_t open) {
  std::size_t first = open + 1;
  bool negated = first < size_ && pattern_[first] == '^';
  if (negated) ++first;
  std::size_t close = bracket_close(open);
  if (close == size_) fail("unmatched '['", open);

  enum { NOTHING, ONE_BYTE, ONE_RANGE, SET } kind = NOTHING;
  std::bitset<256> members;
  unsigned char single = 0, high = 0;
  // A single byte right before a range is the range's start, not a member of its own,
  // so that '[z-a]' holds nothing.
  bool pending = false;
  for (std::size_t k = first; k < close; ++k) {
    auto c = static_cast<unsigned char>(pattern_[k]);
    if (c == '-' && k != first && k != close - 1) {
      high = static_cast<unsigned char>(pattern_[++k]);
      for (unsigned b = single; b <= high; ++b) members.set(b);
      pending = false;
      if (kind == ONE_BYTE) kind = ONE_RANGE;
    } else {
      if (pending) members.set(single);
      pending = true;
      single = c;
      kind = kind == NOTHING ? ONE_BYTE : SET;
    }
  }
  if (pending) members.set(single);
  if (kind == ONE_RANGE) {
    // Ranges chained as in '[a-z-c]' can hold more than low to high: then a set it is.
    std::bitset<256> range;
    for (unsigned b = single; b <= high; ++b) range.set(b);
    if (range != members) kind = SET;
  }

  if (negated) emit(NEGATE);
  if (kind == ONE_BYTE) {
    emit(MATCH_CHAR);
    emit(single);
  } else if (kind == ONE_RANGE) {
    emit(MATCH_RANGE);
    emit(single);
    emit(high);
  } else {
    emit(MATCH_MASK);
    for (unsigned byte = 0; byte < 32; ++byte) {
      unsigned char bits = 0;
      for (unsigned bit = 0; bit < 8; ++bit)
        if (members.test(byte * 8 + bit)) bits |= 1u << bit;
      emit(bits);
    }
  }
  return close + 1;
}

// Reads the bound at open ('{'); returns the position after its '}'.
std::size_t Compiler::bound(std::size_t open, unsigned &min, unsigned &max) const {
  bool too_big = false;
  auto number = [&](std::size_t &pos) {
    unsigned value = 0;
    while (pos < size_ && pattern_[pos] >= '0' && pattern_[pos] <= '9') {
      value = value * 10 + static_cast<unsigned>(pattern_[pos++] - '0');
      // 65535 stands for "unbounded", so it cannot be written.
      if (value >= UNBOUNDED) {
        too_big = true;
        value = UNBOUNDED;
      }
    }
    return value;
  };
  std::size_t pos = open + 1;
  min = number(pos);
  max = min;
  if (pos < size_ && pattern_[pos] == ',') {
    std::size_t digits = ++pos;
    max = number(pos);
    if (pos == digits) max = UNBOUNDED;
  }
  if (pos >= size_ || pattern_[pos] != '}' || too_big || max < min) fail("invalid bound", open);
  return pos + 1;
}

// Applies the repetition at pos, if there is one, to the atom whose code starts at
// code_start; returns the position after the repetition.
std::size_t Compiler::repetition(std::size_t code_start, std::size_t pos) {
  if (pos >= size_) return pos;
  unsigned min, max;
  std::size_t after = pos + 1;
  switch (pattern_[pos]) {
  case '*':
    min = 0, max = UNBOUNDED;
    break;
  case '+':
    min = 1, max = UNBOUNDED;
    break;
  case '?':
    min = 0, max = 1;
    break;
  case '{':
    after = bound(pos, min, max);
    break;
  default:
    return pos;
  }

  const std::string atom = code_.substr(code_start);
  const std::int64_t len = static_cast<std::int64_t>(atom.size());
  bool unbounded = max == UNBOUNDED;
  std::int64_t total = unbounded ? min * len + (min == 0 ? len + 6 : 3) : min * len + (max - min) * (len + 3);
  if (static_cast<std::int64_t>(code_start) + total > static_cast<std::int64_t>(MAX_COPIED_CODE))
    fail(TOO_MANY_COPIES, pos);

  code_.resize(code_start);
  if (min == 0 && unbounded) {
    emit_jump(ND_JUMP, len + 3, pos);
    code_ += atom;
    emit_jump(ND_JUMP, -(len + 3), pos);
    return after;
  }
  for (unsigned i = 0; i < min; ++i) code_ += atom;
  if (unbounded) {
    emit_jump(ND_JUMP, -(len + 3), pos);
  } else {
    // Every optional copy can be skipped by a jump to the end of the last one.
    for (unsigned i = min; i < max; ++i) {
      emit_jump(ND_JUMP, static_cast<std::int64_t>(max - i) * (len + 3) - 3, pos);
      code_ += atom;
    }
  }
  return after;
}

Program Compiler::compile() {
  scan();
  open_group(NONE, 0, size_, 0);
  std::size_t i = 0;
  for (;;) {
    Frame &frame = frames_.back();
    if (i == frame.end) {
      close_group(frame);
      std::size_t code_start = frame.code_start;
      frames_.pop_back();
      if (frames_.empty()) break;
      i = repetition(code_start, i + 1);
      continue;
    }
    if (i == frame.next_bar) {
      end_branch(frame, i);
      frame.next_bar = next_bar_[i];
      ++i;
      continue;
    }
    std::size_t code_start = code_.size();
    switch (pattern_[i]) {
    case '(':
      open_group(i, i + 1, close_of_[i], ++groups_);
      ++i;
      continue;
    case '[':
      i = bracket(i);
      break;
    case '.':
      emit(MATCH_ANY);
      ++i;
      break;
    case '^':
      emit(MATCH_BEGIN);
      ++i;
      break;
    case '$':
      emit(MATCH_END);
      ++i;
      break;
    case '\\':
      if (i + 1 == size_) fail("stray backslash", i);
      emit(MATCH_CHAR);
      emit(static_cast<unsigned char>(pattern_[i + 1]));
      i += 2;
      break;
    case '*':
    case '+':
    case '?':
    case '{':
    case '}':
    case '|':
    case ')':
      fail("invalid atom", i);
    default:
      emit(MATCH_CHAR);
      emit(static_cast<unsigned char>(pattern_[i]));
      ++i;
      break;
    }
    i = repetition(code_start, i);
  }
  return Program{std::move(code_), groups_ + 1};
}

}  // namespace

Program compile(const std::string &pattern) { return Compiler(pattern).compile(); }

}  // namespace Qel::RegexCode
