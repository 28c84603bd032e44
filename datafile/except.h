#ifndef QEL_DATAFILE_EXCEPT_H
#define QEL_DATAFILE_EXCEPT_H

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Qel::DataFile {

// A failure while a data file was read or applied, located by source name and line.
// Line 0 means no line is known: the message then names the source alone.
class data_error : public std::runtime_error {
public:
  // "source:line: message".
  data_error(const std::string &source, std::int32_t line, const std::string &message);
  // "source:line: Type (what)" for a failure of any other kind.
  data_error(const std::string &source, std::int32_t line, const std::exception &error);
  // The inner failure, then "source:line: Referenced here" below it.
  data_error(const std::string &source, std::int32_t line, const data_error &error);
  ~data_error() override;

  const std::string &get_source() const { return source; }
  std::int32_t get_line() const { return line; }

private:
  std::string source;
  std::int32_t line;
};

// A byte that cannot continue the token read so far: "after '<token>'".
class parse_error : public std::runtime_error {
public:
  explicit parse_error(const std::string &token);
  ~parse_error() override;
};

// A token that does not fit the statement grammar: "at '<token>'".
class syntax_error : public std::runtime_error {
public:
  explicit syntax_error(const std::string &token);
  ~syntax_error() override;
};

// A malformed definition in a binary file.
class bad_definition : public std::runtime_error {
public:
  explicit bad_definition(const std::string &text);
  ~bad_definition() override;
};

// Statements nested beyond what a reader accepts.
class nesting_error : public std::logic_error {
public:
  explicit nesting_error(const std::string &text);
  ~nesting_error() override;
};

// A keyword the loader has no action for.
class unknown_keyword : public std::runtime_error {
public:
  explicit unknown_keyword(const std::string &keyword);
  ~unknown_keyword() override;
};

// A known keyword with arguments no action takes: "<keyword> <signature>".
class invalid_signature : public std::runtime_error {
public:
  invalid_signature(const std::string &keyword, const std::string &signature);
  ~invalid_signature() override;
};

// A loader asked for its collection while it has none; names the loaded class.
class no_collection : public std::runtime_error {
public:
  explicit no_collection(const std::type_info &type);
  ~no_collection() override;
};

}  // namespace Qel::DataFile

#endif
