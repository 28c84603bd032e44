#ifndef QEL_TESTS_SUPPORT_TEXT_PATTERN_H
#define QEL_TESTS_SUPPORT_TEXT_PATTERN_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QelTest {

// A regular expression of the standard library (ECMAScript grammar) behind a small
// interface: only this helper's source compiles <regex>, whose templates took the tests
// that used them longer to compile than the rest of the test.
class TextPattern {
public:
  // The groups of one match: 0 is the whole match; a group that took no part is empty.
  using Groups = std::vector<std::string>;

  explicit TextPattern(const std::string &pattern);
  ~TextPattern();
  TextPattern(const TextPattern &) = delete;
  TextPattern &operator=(const TextPattern &) = delete;

  // The groups when the pattern matches the whole text.
  std::optional<Groups> match(const std::string &text) const;
  // The groups of the first match anywhere in the text.
  std::optional<Groups> search(const std::string &text) const;
  // Every match in the text, in order.
  std::vector<Groups> find_all(const std::string &text) const;
  // The text with every match replaced by the replacement.
  std::string replace_all(const std::string &text, const std::string &replacement) const;

private:
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace QelTest

#endif
