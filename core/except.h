#ifndef QEL_CORE_EXCEPT_H
#define QEL_CORE_EXCEPT_H

#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "strings/lexical.h"

namespace Qel {

// The common failure kinds every library of the system throws. Each derives from a
// standard exception class, so any of them can be caught as std::exception.

// A call made while the object or the program is in the wrong state.
class invalid_state : public std::logic_error {
public:
  explicit invalid_state(const std::string &what_arg);
  ~invalid_state() override;
};

// A once-only operation called again; the message is its "Class::method" name.
class already_called : public invalid_state {
public:
  explicit already_called(const std::string &what_arg);
  ~already_called() override;
};

// A state the code believes impossible.
class internal_error : public std::logic_error {
public:
  explicit internal_error(const std::string &what_arg);
  ~internal_error() override;
};

// An operation the class lacks; the message is its "Class::method" name.
class unsupported : public std::logic_error {
public:
  explicit unsupported(const std::string &what_arg);
  ~unsupported() override;
};

// Bad command-line use. The application prints the message and the help text.
class usage_error : public std::runtime_error {
public:
  explicit usage_error(const std::string &what_arg, const std::string &help = std::string());
  ~usage_error() override;

  const std::string &help() const { return help_; }

private:
  std::string help_;
};

// A failed system call: "context: <system's text for the error>".
class system_error : public std::runtime_error {
public:
  // The code -1 stands for the current errno; the code is kept exactly as given.
  explicit system_error(const std::string &context, int code = -1);
  // For failures without a system error number; code() is then INT32_MIN.
  system_error(const std::string &context, const std::string &detail);
  ~system_error() override;

  int code() const { return code_; }

private:
  int code_;
};

// A value held as one type but asked for as another:
// "expected: <type>\nactual: <type>".
class type_mismatch : public std::runtime_error {
public:
  type_mismatch(const std::type_info &expected, const std::type_info &actual);
  ~type_mismatch() override;
};

namespace except_detail {

// Whether a key can be written as text at all; keys that cannot are shown as
// "<cannot display value>" instead of failing to compile.
template <typename K>
inline constexpr bool has_text_form =
    std::is_enum_v<K> || std::is_null_pointer_v<K> ||
    requires(LexicalBuffer &buffer, const K &key) { buffer << key; } ||
    requires(std::ostream &stream, const K &key) { stream << key; };

}  // namespace except_detail

// A key missing from a map (or already present where it must not be). A std::string key
// reads as an escaped, quoted string; any other key as "<type>(<value>)".
class key_error : public std::runtime_error {
public:
  template <typename K>
    requires(!std::is_base_of_v<key_error, K>)
  explicit key_error(const K &key) : std::runtime_error(make_what(typeid(K), key_text(key))) {}
  ~key_error() override;

  static std::string make_what(const std::type_info &type, const std::string &text);

private:
  template <typename K>
  static std::string key_text(const K &key) {
    if constexpr (except_detail::has_text_form<K>) {
      try {
        return lexical_cast<std::string>(key);
      } catch (const lexical_error &) {
      }
    }
    return "<cannot display value>";
  }
};

}  // namespace Qel

#endif
