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

namespace format_detail {

// One argument's text under its FormatSpec, onto out.
template <typename T>
void append_argument(lexical_detail::TextBuilder &out, const FormatSpec &spec, const T &argument) {
  if constexpr (lexical_detail::appends_directly<T>) {
    lexical_detail::append_value(out, spec, argument);
  } else {
    LexicalBuffer buffer(spec);
    write_value(buffer, argument);
    const std::string &text = buffer.get_text();
    out.append(text.data(), text.size());
  }
}

// What a FormatState does for format(), over the caller's format string and composing the
// text in place: neither the format string nor any argument's text is copied on the way.
class Formatter {
public:
  Formatter(const char *fmt, std::size_t size);
  // Refuses a null format string as making a std::string of it would.
  explicit Formatter(const char *fmt);

  template <typename T>
  void put(const T &argument) {
    append_argument(text, next_spec(), argument);
    advance();
  }

  // Throws format_error "Too few arguments for format" while a conversion is left.
  std::string finish() const;

private:
  void advance();
  FormatSpec next_spec();

  const char *data;
  std::size_t pos = 0;
  std::size_t size = 0;
  lexical_detail::TextBuilder text;
};

}  // namespace format_detail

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
    const FormatSpec spec = next_spec();
    lexical_detail::TextBuilder text;
    format_detail::append_argument(text, spec, argument);
    result.append(text.data(), text.size());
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
  std::string fmt;
  std::size_t pos = 0;
  std::string result;
};

// printf-style formatting of any values with a text form: format("%s:%d: %.2f", name, line, x).
template <typename... Args>
std::string format(const std::string &fmt, const Args &...args) {
  format_detail::Formatter formatter(fmt.data(), fmt.size());
  (formatter.put(args), ...);
  return formatter.finish();
}

// The same for a format string that is not a std::string yet, without making it one.
template <typename... Args>
std::string format(const char *fmt, const Args &...args) {
  format_detail::Formatter formatter(fmt);
  (formatter.put(args), ...);
  return formatter.finish();
}

}  // namespace Qel

#endif
