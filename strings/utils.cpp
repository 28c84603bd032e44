/*
 * Byte-string helpers that treat text as plain bytes: a case-blind compare, case conversion,
 * character-class tests, stripping of blanks, joining with a separator, C-style escaping and
 * unescaping, and splitting. Every split form runs through the one loop in split_impl. The forms
 * differ only in the find function they pass, how far a separator reaches, and whether empty
 * pieces are kept. c_unescape walks the text once as a small state machine. It throws
 * std::invalid_argument on a bad escape, including one cut off at the end.
 */
#include "strings/utils.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Qel {

namespace {

// Casting to unsigned char first keeps bytes 128-255, which are negative in a signed char, in the
// range std::tolower accepts.
int lower(char c) {
  return std::tolower(static_cast<unsigned char>(c));
}

bool is_strip_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Always writes three digits: the top two bits, then two groups of three. A digit that follows in
// the text therefore cannot join the escape; 0x7F gives \177 and 0x01 gives \001.
void append_octal(std::string &out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + ((c >> 6) & 3));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The loop shared by all split forms. find(pos) returns where the next separator
// starts (npos if none); sep_len is how far to skip past it.
template <bool keep_empty, typename Find>
std::vector<std::string> split_impl(const std::string &str, std::size_t sep_len, int max_split, Find find) {
  std::vector<std::string> result;
  std::size_t pos = 0;
  while (pos < str.size()) {
    std::size_t sep = find(pos);
    std::size_t end = (sep == std::string::npos ? str.size() : sep);
    // Without keep_empty, "a,,b" split at ',' finds the second comma at pos 2 with end 2, so
    // nothing is added and the loop moves on, giving [a, b]. With keep_empty the result is [a, "",
    // b].
    if (keep_empty || end > pos) {
      // The limit is tested only when a piece would be added, so skipped empty pieces do not count
      // and the rest starts after them. "a,b,c" with a limit of 1 gives [a, "b,c"], and a limit of
      // 0 gives the whole string as one piece.
      if (max_split >= 0 && result.size() >= static_cast<std::size_t>(max_split)) {
        result.emplace_back(str, pos);
        break;
      }
      result.emplace_back(str, pos, end - pos);
    }
    if (sep == std::string::npos)
      break;
    pos = sep + sep_len;
    if (keep_empty && pos == str.size()) {
      // A trailing separator ends in an empty piece; under a limit it is the (empty) rest.
      result.emplace_back();
      break;
    }
  }
  return result;
}

void check_separator(const std::string &separator, const char *function) {
  // An empty separator would match at the same position forever.
  if (separator.empty())
    throw std::invalid_argument(function);
}

}  // namespace

// Compares lower-cased bytes up to the shorter length. If one string is a prefix of the other, the
// next byte of the longer one decides, read as a signed char and not lower-cased: "a" against "ab"
// gives -98.
int compare_nocase(const std::string &a, const std::string &b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    signed char ca = static_cast<signed char>(lower(a[i]));
    signed char cb = static_cast<signed char>(lower(b[i]));
    if (ca != cb)
      return ca - cb;
  }
  if (b.size() > n)
    return -static_cast<signed char>(b[n]);
  if (a.size() > n)
    return static_cast<signed char>(a[n]);
  return 0;
}

std::string lowercase(const std::string &text) {
  std::string result(text);
  for (char &c : result)
    c = static_cast<char>(lower(c));
  return result;
}

std::string uppercase(const std::string &text) {
  std::string result(text);
  for (char &c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool is_all_digits(const std::string &text) {
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

bool is_all_letters(const std::string &text) {
  for (char c : text)
    if (!std::isalpha(static_cast<unsigned char>(c)))
      return false;
  return true;
}

bool is_all_letters_or_digits(const std::string &text) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      return false;
  return true;
}

// The second scan stops at begin, so an all-blank string gives an empty result rather than
// crossing over.
std::string strip_whitespace(const std::string &text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_strip_space(text[begin]))
    ++begin;
  while (end > begin && is_strip_space(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

// An empty text leaves str as it is, and an empty str takes text without a separator: ("", ",",
// "b") gives "b" and ("a", ",", "") gives "a".
std::string &append_separated(std::string &str, const std::string &separator, const std::string &text) {
  if (text.empty())
    return str;
  if (!str.empty())
    str += separator;
  str += text;
  return str;
}

std::string join_separated(const std::string &a, const std::string &separator, const std::string &b) {
  std::string result(a);
  append_separated(result, separator, b);
  return result;
}

std::string c_escape(const std::string &text, bool escape_high_bytes) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
    case '\n': result += "\\n"; break;
    case '\t': result += "\\t"; break;
    case '\r': result += "\\r"; break;
    case '\b': result += "\\b"; break;
    case '\v': result += "\\v"; break;
    case '\a': result += "\\a"; break;
    case '\f': result += "\\f"; break;
    // Both quote kinds are escaped, so the result fits inside either kind of literal.
    case '"': result += "\\\""; break;
    case '\'': result += "\\'"; break;
    case '\\': result += "\\\\"; break;
    default:
      if (c < 0x20 || c == 0x7F || (c >= 0x80 && escape_high_bytes))
        append_octal(result, c);
      else
        result += ch;
    }
  }
  return result;
}

std::string c_unescape(const std::string &text) {
  enum State { PLAIN, BACKSLASH, OCTAL, HEX };
  State state = PLAIN;
  unsigned value = 0;
  unsigned digits_left = 0;
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    switch (state) {
    case PLAIN:
      if (c == '\\')
        state = BACKSLASH;
      else
        result += c;
      break;
    case BACKSLASH:
      state = PLAIN;
      switch (c) {
      case '"': result += '"'; break;
      case '\'': result += '\''; break;
      case '\\': result += '\\'; break;
      case 'a': result += '\a'; break;
      case 'b': result += '\b'; break;
      case 'f': result += '\f'; break;
      case 'n': result += '\n'; break;
      case 'r': result += '\r'; break;
      case 't': result += '\t'; break;
      case 'v': result += '\v'; break;
      // \x takes exactly two hex digits of either case, so \x41 gives 'A' and \x4g throws.
      case 'x':
        state = HEX;
        value = 0;
        digits_left = 2;
        break;
      // An octal escape must start with 0-3 and have exactly three digits, as append_octal writes
      // them. Its value is then at most 0377 = 255 and fits a byte: \101 gives 'A', while \4 or
      // \12x throws.
      case '0': case '1': case '2': case '3':
        state = OCTAL;
        value = static_cast<unsigned>(c - '0');
        digits_left = 2;
        break;
      default:
        throw std::invalid_argument("c_unescape");
      }
      break;
    case OCTAL:
      if (c < '0' || c > '7')
        throw std::invalid_argument("c_unescape");
      value = value * 8 + static_cast<unsigned>(c - '0');
      if (--digits_left == 0) {
        result += static_cast<char>(value);
        state = PLAIN;
      }
      break;
    case HEX: {
      int d = hex_digit(c);
      if (d < 0)
        throw std::invalid_argument("c_unescape");
      value = value * 16 + static_cast<unsigned>(d);
      if (--digits_left == 0) {
        result += static_cast<char>(value);
        state = PLAIN;
      }
      break;
    }
    }
  }
  if (state != PLAIN)
    throw std::invalid_argument("c_unescape");
  return result;
}

std::vector<std::string> split(const std::string &str, const std::string &separators, int max_split) {
  // With an empty separators string find_first_of never matches, so a non-empty str comes back as
  // a single piece.
  return split_impl<false>(str, 1, max_split, [&](std::size_t pos) { return str.find_first_of(separators, pos); });
}

std::vector<std::string> split(const std::string &str, char separator, int max_split) {
  return split_impl<false>(str, 1, max_split, [&](std::size_t pos) { return str.find(separator, pos); });
}

std::vector<std::string> split_keep_empty(const std::string &str, const std::string &separator, int max_split) {
  check_separator(separator, "split_keep_empty");
  return split_impl<true>(str, separator.size(), max_split, [&](std::size_t pos) { return str.find(separator, pos); });
}

// A char separator cannot be empty, so this form needs no check_separator.
std::vector<std::string> split_keep_empty(const std::string &str, char separator, int max_split) {
  return split_impl<true>(str, 1, max_split, [&](std::size_t pos) { return str.find(separator, pos); });
}

std::vector<std::string> split_at_string(const std::string &str, const std::string &separator, int max_split) {
  check_separator(separator, "split_at_string");
  return split_impl<false>(str, separator.size(), max_split, [&](std::size_t pos) { return str.find(separator, pos); });
}

}  // namespace Qel
