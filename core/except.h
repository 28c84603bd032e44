#ifndef QEL_CORE_EXCEPT_H
#define QEL_CORE_EXCEPT_H

#include <stdexcept>
#include <string>
#include <typeinfo>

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

}  // namespace Qel

#endif
