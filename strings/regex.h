#ifndef QEL_STRINGS_REGEX_H
#define QEL_STRINGS_REGEX_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qel {

// A pattern that does not compile. The message is the reason, then the pattern (or
// 60 bytes of it) with a '^' on the line below under the offending byte.
class bad_regex : public std::logic_error {
public:
  bad_regex(const std::string &reason, const std::string &pattern, std::size_t position);
};

// The result of Regex::match: one record per group after a match, none after a failure.
class RegMatch {
public:
  struct Group {
    bool matched = false;  // the group took part in the match
    std::size_t begin = 0;  // offsets in the whole text, not in the match
    std::size_t end = 0;
    std::size_t length = 0;
    std::string text;
  };

  // A failed match.
  RegMatch() = default;
  // Takes the records; sets length and text of each matched one from the text.
  RegMatch(const std::string &text, const std::vector<Group> &groups);
  RegMatch(const std::string &text, std::vector<Group> &&groups);

  // True after a successful match.
  explicit operator bool() const { return !groups_.empty(); }
  // The number of records: the pattern's group count after a match, 0 after a failure.
  std::size_t size() const { return groups_.size(); }
  // Group i's record; std::out_of_range when there is no such record.
  const Group &group(unsigned i) const;

private:
  void fill(const std::string &text);

  std::vector<Group> groups_;
};

// A regular expression compiled to byte code. Works on bytes: '.', '^', '$', groups,
// alternatives, bracket sets with ranges and negation, backslash escapes of any byte,
// and the repetitions '*', '+', '?' and '{m,n}'. A match is the leftmost one and, at
// that start, the longest; a text never matches at its very end (so '$' alone or the
// empty text never match).
class Regex {
public:
  // Compiles the pattern; bad_regex on a syntax error. Group 0 is the whole pattern,
  // groups 1 and up are numbered by the order of their '('.
  explicit Regex(const std::string &pattern);

  RegMatch match(const std::string &text) const;

  // The byte code as text, one instruction per line; a debugging aid.
  std::string code_listing() const;

  const std::string &get_code() const { return code_; }
  // Groups including group 0: one more than the number of '(' in the pattern.
  unsigned get_group_count() const { return group_count_; }

private:
  std::string code_;
  unsigned group_count_;
};

}  // namespace Qel

#endif
