/*
 * Wraps std::regex behind TextPattern's opaque Compiled struct. The constructor compiles the
 * pattern once; each query runs one regex algorithm and copies the submatches out as strings.
 */
#include "tests/support/text_pattern.h"

#include <regex>

namespace QelTest {

struct TextPattern::Compiled {
  std::regex regex;
};

namespace {

// Iterating a match yields every group, with unmatched ones as empty strings, so indices follow
// the pattern's groups.
TextPattern::Groups groups_of(const std::smatch &match) {
  TextPattern::Groups groups;
  for (const auto &group : match)
    groups.push_back(group.str());
  return groups;
}

}  // namespace

// An invalid pattern throws std::regex_error here.
TextPattern::TextPattern(const std::string &pattern) : compiled_(new Compiled{std::regex(pattern)}) {}

TextPattern::~TextPattern() = default;

std::optional<TextPattern::Groups> TextPattern::match(const std::string &text) const {
  std::smatch match;
  if (!std::regex_match(text, match, compiled_->regex))
    return std::nullopt;
  return groups_of(match);
}

std::optional<TextPattern::Groups> TextPattern::search(const std::string &text) const {
  std::smatch match;
  if (!std::regex_search(text, match, compiled_->regex))
    return std::nullopt;
  return groups_of(match);
}

std::vector<TextPattern::Groups> TextPattern::find_all(const std::string &text) const {
  std::vector<Groups> found;
  // A default-constructed iterator is the end; an empty match is stepped past, so the loop ends.
  for (std::sregex_iterator i(text.begin(), text.end(), compiled_->regex), end; i != end; ++i)
    found.push_back(groups_of(*i));
  return found;
}

std::string TextPattern::replace_all(const std::string &text, const std::string &replacement) const {
  return std::regex_replace(text, compiled_->regex, replacement);
}

}  // namespace QelTest
