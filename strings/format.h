#ifndef QEL_STRINGS_FORMAT_H
#define QEL_STRINGS_FORMAT_H

#include <stdexcept>
#include <string>
#include <utility>

#include "strings/lexical.h"

namespace Qel {

// A format string is malformed, or its conversions and arguments do not pair up.
class format_error : public std::logic_error {
public:
  explicit format_error(const std::string &message);
  ~format_error() override;
};

// The progress of one format() call: literal text is copied up to the next conversion, each
// argument is written under the FormatSpec of its own conversion.
//
// Conversions: '%', flags ('#' base prefix and point, '0' zero fill, '-' left, '+' sign),
// a width, '.' and a precision, then one letter: d u i o x X b p P e E f F g G c s. The
// letter picks the FormatSpec; the argument's type picks the writer. "%%" is a literal '%'.
class FormatState {
public:
  explicit FormatState(std::string fmt);

  template <typename T>
  FormatState &operator()(const T &argument) {
    if constexpr (lexical_detail::appends_directly<T>) {
      lexical_detail::append_value(result, next_spec(), argument);
    } else {
      LexicalBuffer buffer(next_spec());
      write_value(buffer, argument);
      result += buffer.get_text();
    }
    advance();
    return *this;
  }

  // Throws format_error "Too few arguments for format" while a conversion is left.
  const std::string &get_result() const;

  // Copies literal text (with "%%" as '%') up to the next conversion or the end.
  void advance();
  // Cuts out the next conversion and returns its spec; "Too many arguments for format" when
  // none is left.
  FormatSpec next_spec();

private:
  template <typename... Args>
  friend std::string format(std::string fmt, const Args &...args);

  std::string fmt;
  std::size_t pos = 0;
  std::string result;
};

// printf-style formatting of any values with a text form: format("%s:%d: %.2f", name, line, x).
template <typename... Args>
std::string format(std::string fmt, const Args &...args) {
  FormatState state(std::move(fmt));
  (state(args), ...);
  state.get_result();  // throws while a conversion is left
  return std::move(state.result);
}

}  // namespace Qel

#endif
