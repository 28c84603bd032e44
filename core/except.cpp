/*
 * Builds the messages of the shared exception classes, and each constructor passes its text to its
 * standard base class. System errors join a context with the system's text for an error number.
 * Type mismatches and key errors name types through the demangler. Destructors are defined here,
 * out of line.
 */
#include "core/except.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/demangle.h"
#include "strings/utils.h"

namespace Qel {

namespace {

// GCC marks the names of types local to a translation unit with a leading '*'.
std::string type_name(const std::type_info &type) {
  const char *name = type.name();
  if (*name == '*')
    ++name;
  return Debug::demangle(name);
}

std::string system_message(const std::string &context, int code) {
  // Read errno before anything here can change it.
  int number = (code == -1 ? errno : code);
  char buffer[256];
  // The GNU strerror_r returns a pointer to the text, which may be a static string rather than the
  // buffer, so its result is used.
  const char *text = strerror_r(number, buffer, sizeof(buffer));
  return context + ": " + text;
}

}  // namespace

invalid_state::invalid_state(const std::string &what_arg) : std::logic_error(what_arg) {}
invalid_state::~invalid_state() = default;

already_called::already_called(const std::string &what_arg) : invalid_state(what_arg) {}
already_called::~already_called() = default;

internal_error::internal_error(const std::string &what_arg) : std::logic_error(what_arg) {}
internal_error::~internal_error() = default;

unsupported::unsupported(const std::string &what_arg) : std::logic_error(what_arg) {}
unsupported::~unsupported() = default;

usage_error::usage_error(const std::string &what_arg, const std::string &help)
    : std::runtime_error(what_arg), help_(help) {}
usage_error::~usage_error() = default;

system_error::system_error(const std::string &context, int code)
    : std::runtime_error(system_message(context, code)), code_(code) {}

system_error::system_error(const std::string &context, const std::string &detail)
    : std::runtime_error(context + ": " + detail), code_(INT_MIN) {}

system_error::~system_error() = default;

type_mismatch::type_mismatch(const std::type_info &expected, const std::type_info &actual)
    : std::runtime_error("expected: " + type_name(expected) + "\nactual: " + type_name(actual)) {}
type_mismatch::~type_mismatch() = default;

key_error::~key_error() = default;

std::string key_error::make_what(const std::type_info &type, const std::string &text) {
  // A string key "a" reads as "\"a\"" with escapes applied; an int key 5 reads as "int(5)".
  if (type == typeid(std::string))
    return '"' + c_escape(text, true) + '"';
  return type_name(type) + '(' + text + ')';
}

}  // namespace Qel
