#ifndef QEL_TESTS_DATAFILE_DATAFILE_HELPERS_H
#define QEL_TESTS_DATAFILE_DATAFILE_HELPERS_H

#include "datafile/statement.h"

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

}  // namespace QelTest

#endif
