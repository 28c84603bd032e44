#ifndef QEL_STRINGS_LEXICAL_H
#define QEL_STRINGS_LEXICAL_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "strings/text_builder.h"

namespace Qel {

// A conversion between a value and its text failed: bad text, or no text at all.
class lexical_error : public std::runtime_error {
public:
  explicit lexical_error(const std::string &message);
  ~lexical_error() override;
};

// The value's type does not fit the kind of conversion asked for ("%d" of a string).
class format_mismatch : public lexical_error {
public:
  explicit format_mismatch(const std::string &message);
  ~format_mismatch() override;
};

// How one value is converted to and from text: what a printf-style conversion such as
// "%08.3f" says. A plain value; callers change single fields of the default spec freely.
struct FormatSpec {
  enum FloatMode { FIXED = 0, GENERAL = 1, SCIENTIFIC = 2 };
  enum Align { LEFT = 0, RIGHT = 1 };
  enum Kind { NUMERIC = 0, CHARACTER = 1, STRING = 2 };

  std::uint32_t width = 0;       // minimum text length; shorter text is padded
  std::uint32_t precision = 6;   // floating-point digits
  bool showpos = false;          // '+' before non-negative numbers
  char32_t fill = ' ';           // padding character
  std::uint32_t base = 10;       // 2, 8, 10, 16; 0: 10 for writing, the text's prefix for reading
  bool showbase = false;         // "0x", "0b" or "0" before non-zero integers
  FloatMode float_mode = GENERAL;
  bool showpoint = false;        // floating-point text keeps its point and trailing zeros
  Align align = RIGHT;           // side the text goes to when padded
  bool uppercase = false;        // hexadecimal digits, prefixes, exponent letter, INF/NAN
  Kind kind = STRING;            // what the conversion letter asks for

  FormatSpec() = default;
  // The default spec with a conversion text such as "%08.3f", "X" or "-5d" applied.
  explicit FormatSpec(const char *conversion);
  explicit FormatSpec(const std::string &conversion) : FormatSpec(conversion.c_str()) {}

  // Applies a conversion text (see strings/format.h); throws Qel::format_error when the
  // text is malformed or asks for a width or precision above 4096, with the text as the
  // message.
  void parse(const char *conversion);
  void parse_range(const char *conversion, const char *end);

  // Replaces the stream's format flags as a whole, then sets its fill, width and precision.
  void apply(std::ostream &stream) const;
};

// One value's text under a FormatSpec. Writing a value stores its text; reading parses the
// whole text back, strictly (no blanks, nothing trailing).
class LexicalBuffer {
public:
  // An empty buffer for writing.
  explicit LexicalBuffer(const FormatSpec &spec);
  // A filled buffer for reading.
  explicit LexicalBuffer(const std::string &text, const FormatSpec &spec = FormatSpec());

  const FormatSpec &get_spec() const { return spec; }

  // Stores a finished text, padded to the FormatSpec's width with its fill on the side of its
  // alignment. Converters of other types end here.
  void set_text(const std::string &text);
  void set_text(std::string &&text);
  // Throws lexical_error "conversion not performed" when nothing was stored.
  const std::string &get_text() const;

  void write(char value);
  void write(signed char value);
  void write(unsigned char value);
  void write(short value);
  void write(unsigned short value);
  void write(int value);
  void write(unsigned int value);
  void write(long value);
  void write(unsigned long value);
  void write(long long value);
  void write(unsigned long long value);
  void write(bool value);
  void write(float value);
  void write(double value);
  void write(long double value);
  void write(const std::string &value);
  void write(const char *value);
  void write(const void *value);

  void read(std::string &value) const;
  void read(bool &value) const;
  void read(char &value) const;
  void read(signed char &value) const;
  void read(unsigned char &value) const;
  void read(short &value) const;
  void read(unsigned short &value) const;
  void read(int &value) const;
  void read(unsigned int &value) const;
  void read(long &value) const;
  void read(unsigned long &value) const;
  void read(long long &value) const;
  void read(unsigned long long &value) const;
  void read(float &value) const;
  void read(double &value) const;
  void read(long double &value) const;

private:
  template <typename U> void write_integer(U magnitude, bool negative);
  void write_floating(long double value);
  void write_text(const char *text, std::size_t length);

  FormatSpec spec;
  bool filled = false;
  std::string text;
};

// Converters of other types: a free `operator<<(LexicalBuffer &, const T &)` that stores the
// value's text, and `operator>>(const LexicalBuffer &, T &)` that parses get_text() and throws
// lexical_error "conversion of '<text>' to <TypeName>" when it means nothing. Types without
// one go through their std::ostream inserter; enumerations are written as numbers.
namespace lexical_detail {

template <typename T>
inline constexpr bool is_basic =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, bool> ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, long double> ||
    std::is_same_v<T, std::string>;

// Parses a whole text into a basic value; LexicalBuffer::read runs it on the buffer's text.
template <typename T>
void read_text(const std::string &text, const FormatSpec &spec, T &value);

// Appends text to out padded to the FormatSpec's width, as LexicalBuffer::set_text stores it.
void append_padded(TextBuilder &out, const FormatSpec &spec, const char *text, std::size_t length);
// Appends an integer's text as LexicalBuffer::write stores it, from its magnitude and sign.
template <typename U>
void append_integer(TextBuilder &out, const FormatSpec &spec, U magnitude, bool negative);
// Appends a string's text as LexicalBuffer::write stores it, with the same refusals.
void append_string(TextBuilder &out, const FormatSpec &spec, const char *text, std::size_t length);
void append_c_string(TextBuilder &out, const FormatSpec &spec, const char *text);

template <typename T>
inline constexpr bool is_wide_integer =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long>;

template <typename T>
inline constexpr bool is_c_string =
    (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) ||
    (std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>);

// Values whose text can go straight onto a longer text, without a buffer of its own.
template <typename T>
inline constexpr bool appends_directly = is_wide_integer<T> || is_c_string<T> || std::is_same_v<T, std::string>;

template <typename T>
  requires appends_directly<T>
void append_value(TextBuilder &out, const FormatSpec &spec, const T &value) {
  if constexpr (is_wide_integer<T>) {
    using U = std::make_unsigned_t<T>;
    // Negating in the unsigned type keeps the most negative value exact.
    const bool negative = std::is_signed_v<T> && value < 0;
    const U magnitude = negative ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value);
    append_integer(out, spec, magnitude, negative);
  } else if constexpr (is_c_string<T>) {
    append_c_string(out, spec, value);
  } else {
    append_string(out, spec, value.data(), value.size());
  }
}

template <typename T>
void write_through_stream(LexicalBuffer &buffer, const T &value) {
  std::ostringstream stream;
  buffer.get_spec().apply(stream);
  if constexpr (requires(std::ostream &s) { s << value; })
    stream << value;
  else
    stream << +static_cast<std::underlying_type_t<T>>(value);
  buffer.set_text(std::move(stream).str());
}

}  // namespace lexical_detail

// Writes any writable value into a buffer, choosing the writer by the value's static type.
template <typename T>
void write_value(LexicalBuffer &buffer, const T &value) {
  using namespace lexical_detail;
  if constexpr (is_basic<T>)
    buffer.write(value);
  else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>)
    buffer.write(static_cast<const char *>(value));
  else if constexpr (std::is_pointer_v<T> &&
                     std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>)
    buffer.write(static_cast<const char *>(value));
  else if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>)
    buffer.write(static_cast<const void *>(value));
  else if constexpr (std::is_null_pointer_v<T>)
    buffer.write(static_cast<const void *>(nullptr));
  else if constexpr (requires { buffer << value; })
    buffer << value;
  else if constexpr (requires(std::ostream &s) { s << value; } || std::is_enum_v<T>)
    write_through_stream(buffer, value);
  else
    static_assert(sizeof(T) == 0, "type has no text form: give it operator<<(LexicalBuffer &, const T &)");
}

// Reads any readable value out of a buffer.
template <typename T>
void read_value(const LexicalBuffer &buffer, T &value) {
  if constexpr (lexical_detail::is_basic<T>)
    buffer.read(value);
  else if constexpr (requires { buffer >> value; })
    buffer >> value;
  else
    static_assert(sizeof(T) == 0, "type has no reader: give it operator>>(const LexicalBuffer &, T &)");
}

// Value to text: lexical_cast<std::string>(42), lexical_cast<std::string>(x, FormatSpec("08.3f")).
template <typename Target, typename Value>
  requires std::is_same_v<Target, std::string>
std::string lexical_cast(const Value &value, const FormatSpec &spec = FormatSpec()) {
  LexicalBuffer buffer(spec);
  write_value(buffer, value);
  return buffer.get_text();
}

// Text to value: lexical_cast<int>("0x1f", FormatSpec("i")).
template <typename Target>
  requires(!std::is_same_v<Target, std::string>)
Target lexical_cast(const std::string &text, const FormatSpec &spec = FormatSpec()) {
  Target value{};
  if constexpr (lexical_detail::is_basic<Target>) {
    // The buffer would only hold a copy of the text.
    lexical_detail::read_text(text, spec, value);
  } else {
    LexicalBuffer buffer(text, spec);
    read_value(buffer, value);
  }
  return value;
}

}  // namespace Qel

#endif
