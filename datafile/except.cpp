/*
 * Builds the messages of the data file exceptions. A data_error puts the source, and the line when
 * one is known, before its text. Wrapping another exception adds that exception's demangled type
 * name and what(). Wrapping another data_error keeps the inner message on top and adds a
 * "Referenced here" line below it, so chained failures read innermost first.
 */
#include "datafile/except.h"

#include "core/demangle.h"
#include "strings/format.h"

namespace Qel::DataFile {

namespace {

std::string located(const std::string &source, std::int32_t line, const std::string &text) {
  if (line != 0)
    return format("%s:%d: %s", source, line, text);
  return format("%s: %s", source, text);
}

// Some ABIs mark type names with a leading '*'; it is not part of the name.
std::string type_name(const std::type_info &type) {
  const char *name = type.name();
  if (*name == '*')
    ++name;
  return Debug::demangle(name);
}

// An empty token means the input ended, so fmt is not used at all.
std::string token_message(const char *fmt, const std::string &token) {
  if (token.empty())
    return "at end of input";
  return format(fmt, token);
}

}  // namespace

data_error::data_error(const std::string &source, std::int32_t line, const std::string &message)
    : std::runtime_error(located(source, line, message)), source(source), line(line) {}

data_error::data_error(const std::string &source, std::int32_t line, const std::exception &error)
    : std::runtime_error(located(source, line, format("%s (%s)", type_name(typeid(error)), error.what()))),
      source(source), line(line) {}

// Each wrapping level appends one more "Referenced here" line, so the first failure stays on the
// first line.
data_error::data_error(const std::string &source, std::int32_t line, const data_error &error)
    : std::runtime_error(format("%s\n%s", error.what(), located(source, line, "Referenced here"))),
      source(source), line(line) {}

data_error::~data_error() = default;

parse_error::parse_error(const std::string &token) : std::runtime_error(token_message("after '%s'", token)) {}
parse_error::~parse_error() = default;

syntax_error::syntax_error(const std::string &token) : std::runtime_error(token_message("at '%s'", token)) {}
syntax_error::~syntax_error() = default;

bad_definition::bad_definition(const std::string &text) : std::runtime_error(text) {}
bad_definition::~bad_definition() = default;

nesting_error::nesting_error(const std::string &text) : std::logic_error(text) {}
nesting_error::~nesting_error() = default;

unknown_keyword::unknown_keyword(const std::string &keyword) : std::runtime_error(keyword) {}
unknown_keyword::~unknown_keyword() = default;

invalid_signature::invalid_signature(const std::string &keyword, const std::string &signature)
    : std::runtime_error(format("%s %s", keyword, signature)) {}
invalid_signature::~invalid_signature() = default;

// The message is only the demangled name of the class that needed a collection.
no_collection::no_collection(const std::type_info &type) : std::runtime_error(type_name(type)) {}
no_collection::~no_collection() = default;

}  // namespace Qel::DataFile
