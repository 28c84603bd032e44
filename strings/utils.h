#ifndef QEL_STRINGS_UTILS_H
#define QEL_STRINGS_UTILS_H

#include <string>
#include <vector>

namespace Qel {

// Common byte-string functions. Letter case and character classes are those of the
// default C locale: only ASCII letters have a case, bytes 128-255 are neither letters
// nor digits.

// Negative, 0 or positive like strcmp, ignoring ASCII letter case. Callers only test
// for zero; the value is the difference of the first differing (lower-cased) bytes.
int compare_nocase(const std::string &a, const std::string &b);

std::string lowercase(const std::string &text);
std::string uppercase(const std::string &text);

// All true for an empty string.
bool is_all_digits(const std::string &text);
bool is_all_letters(const std::string &text);
bool is_all_letters_or_digits(const std::string &text);

// Removes leading and trailing blanks, tabs, carriage returns and line feeds.
std::string strip_whitespace(const std::string &text);

// Appends text to str, with the separator only between two non-empty parts.
std::string &append_separated(std::string &str, const std::string &separator, const std::string &text);
std::string join_separated(const std::string &a, const std::string &separator, const std::string &b);

// Backslash escapes as in C string literals, without surrounding quotes. Control bytes
// without a letter escape become three-digit octal escapes, and so do bytes 128-255
// when escape_high_bytes is set.
std::string c_escape(const std::string &text, bool escape_high_bytes = false);
// Resolves the escapes c_escape writes, plus \xHH; throws std::invalid_argument
// "c_unescape" on any malformed escape.
std::string c_unescape(const std::string &text);

// Splitting into pieces. A negative max_split means no limit; otherwise after max_split
// pieces the rest of str, separators included, is the last element. An empty str gives
// an empty list.

// Splits at every byte of separators; empty pieces are dropped.
std::vector<std::string> split(const std::string &str, const std::string &separators, int max_split = -1);
std::vector<std::string> split(const std::string &str, char separator, int max_split = -1);
// Splits at every occurrence of the whole separator; empty pieces are kept, so the
// result has one element more than str has separators (up to the limit).
std::vector<std::string> split_keep_empty(const std::string &str, const std::string &separator, int max_split = -1);
std::vector<std::string> split_keep_empty(const std::string &str, char separator, int max_split = -1);
// Splits at every occurrence of the whole separator; empty pieces are dropped.
std::vector<std::string> split_at_string(const std::string &str, const std::string &separator, int max_split = -1);

}  // namespace Qel

#endif
