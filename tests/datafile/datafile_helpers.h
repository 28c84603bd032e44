#ifndef QEL_TESTS_DATAFILE_DATAFILE_HELPERS_H
#define QEL_TESTS_DATAFILE_DATAFILE_HELPERS_H

#include "datafile/parser.h"
#include "datafile/statement.h"
#include "io/memory.h"

#include <string>
#include <vector>

namespace QelTest {

// One line per statement tree: keyword, arguments as letter:value, then sub-statements in
// braces, e.g. `a i:1 f:2.5 s:"x" b:true e:TRUE { b; c { d; }; }`. Strings are shown with
// bytes outside printable ASCII, quotes and backslashes as \xHH. The empty statement is
// "<empty>".
std::string dump(const Qel::DataFile::Statement &statement);

// Every statement of a text, each dump followed by ";", separated by blanks.
std::string dump_all(const std::vector<Qel::DataFile::Statement> &statements);

// Parses a whole text under a source name with parse(false), up to the end of the input.
std::vector<Qel::DataFile::Statement> parse_text(const std::string &text, const std::string &source = "x.tex");

// The message of the exception that parsing the text throws, or "no error".
std::string parse_failure(const std::string &text, const std::string &source = "x.tex");

// A parser over its own copy of a document.
struct ParsedFile {
  explicit ParsedFile(std::string content, const std::string &name)
      : text(std::move(content)), stream(text.data(), text.size()), parser(stream, name) {}

  std::string text;
  Qel::IO::Memory stream;
  Qel::DataFile::Parser parser;
};

}  // namespace QelTest

#endif
