#ifndef QEL_DATAFILE_STATEMENT_H
#define QEL_DATAFILE_STATEMENT_H

#include "core/except.h"
#include "core/variant.h"
#include "strings/format.h"
#include "strings/lexical.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <iosfwd>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Qel::DataFile {

// The argument of a bare identifier, such as an enumeration value.
struct Symbol {
  std::string name;
};

// A unit delivered by the text and JSON tokenizers.
struct Token {
  enum Kind : std::int32_t { INTEGER = 0, FLOAT = 1, STRING = 2, IDENTIFIER = 3, SPECIAL = 4 };

  Kind kind = SPECIAL;
  // INTEGER and FLOAT: the literal as written; STRING: the decoded contents;
  // SPECIAL: one punctuation character, or empty at the end of the input.
  std::string text;

  bool is_end() const { return kind == SPECIAL && text.empty(); }
};

// One argument of a statement: its kind letter and its value.
//   'i' long, 'f' double, 's' std::string, 'b' bool, 'e' Symbol
class Value {
public:
  char signature = 0;
  Variant value;

  Value() = default;
  // The value goes straight into the holder: no Variant built aside and moved over.
  template <typename T>
    requires std::constructible_from<Variant, T &&>
  Value(char signature, T &&value) : signature(signature), value(std::forward<T>(value)) {}

  // The argument as a T. Integers convert to any integer type within its range, and to
  // floating point; symbols convert to enumerations and other types with a text reader.
  // A stored value of another kind throws type_mismatch.
  template <typename T>
  T get() const;

private:
  template <typename T>
  T get_integer() const;
  [[noreturn]] static void out_of_range(long stored, const std::type_info &type);
};

// A statement's keyword: a text that copies share. The elements of a JSON array all take
// their owner's keyword followed by "[]", which grows with the depth; shared, it costs a
// deep and wide document no more than its text form.
class Keyword {
public:
  Keyword() = default;
  Keyword(std::string text) : text(std::make_shared<const std::string>(std::move(text))) {}
  Keyword(const char *text) : Keyword(std::string(text)) {}

  const std::string &str() const { return text ? *text : empty_text(); }
  operator const std::string &() const { return str(); }
  operator std::string_view() const { return str(); }

  friend bool operator==(const Keyword &a, std::string_view b) { return a.str() == b; }
  friend std::ostream &operator<<(std::ostream &out, const Keyword &keyword);

private:
  static const std::string &empty_text();

  std::shared_ptr<const std::string> text;
};

// A keyword with arguments and an optional block of sub-statements.
class Statement {
public:
  Keyword keyword;
  std::vector<Value> args;
  // False only for the empty statement that marks the end of the input.
  bool valid = false;
  // Set on top-level statements whose keyword begins with "__".
  bool control = false;
  std::string source;
  // The line of the keyword; 0 for binary statements and statements made in code.
  std::int32_t line = 0;
  std::list<Statement> sub;

  // The empty statement.
  Statement() = default;
  // A valid statement with the keyword and nothing else; control when it begins with "__".
  explicit Statement(const std::string &keyword);

  // "source:line", or the source alone when the line is 0.
  std::string get_location() const;
  // The kind letters of the arguments in order, e.g. "sfi".
  std::string get_signature() const;
  // Converts a token into an argument and appends it; SPECIAL tokens throw
  // std::invalid_argument "Statement::append_from_token".
  void append_from_token(const Token &token);
};

template <typename T>
T Value::get_integer() const {
  const long stored = value.value<long>();
  // Checked against T's range, so -1 never passes as a size.
  if constexpr (!std::is_signed_v<T>) {
    if (stored < 0)
      out_of_range(stored, typeid(T));
  }
  if constexpr (sizeof(T) < sizeof(long)) {
    if (stored < static_cast<long>(std::numeric_limits<T>::min()) ||
        stored > static_cast<long>(std::numeric_limits<T>::max()))
      out_of_range(stored, typeid(T));
  }
  return static_cast<T>(stored);
}

template <typename T>
T Value::get() const {
  if constexpr (std::is_same_v<T, bool>)
    return value.value<bool>();
  else if constexpr (std::is_integral_v<T>)
    return get_integer<T>();
  else if constexpr (std::is_floating_point_v<T>) {
    if (signature == 'i')
      return static_cast<T>(value.value<long>());
    return static_cast<T>(value.value<double>());
  } else if constexpr (std::is_same_v<T, std::string>)
    return value.value<std::string>();
  else
    return lexical_cast<T>(value.value<Symbol>().name);
}

}  // namespace Qel::DataFile

#endif
