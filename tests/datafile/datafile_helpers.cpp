/*
 * Text helpers for parser tests: dump renders parsed statements as one line for comparison, and
 * parse_text and parse_failure run text from memory through the parser, giving the statements or
 * the first exception's message.
 */
#include "tests/datafile/datafile_helpers.h"

#include "datafile/parser.h"
#include "io/memory.h"

#include <cstdio>
#include <exception>

namespace QelTest {

using Qel::DataFile::Statement;
using Qel::DataFile::Symbol;
using Qel::DataFile::Value;

namespace {

// Printable ASCII except quote and backslash is copied; anything else becomes \xHH in upper case,
// so a newline becomes \x0A.
std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Signature, colon, value: an integer 3 gives "i:3"; doubles use %.17g so distinct values print
// differently; an unknown signature prints "?".
std::string dump_value(const Value &value) {
  std::string out(1, value.signature);
  out += ':';
  char number[64];
  switch (value.signature) {
  case 'i':
    std::snprintf(number, sizeof number, "%ld", value.value.value<long>());
    return out + number;
  case 'f':
    std::snprintf(number, sizeof number, "%.17g", value.value.value<double>());
    return out + number;
  case 's':
    return out + quoted(value.value.value<std::string>());
  case 'b':
    return out + (value.value.value<bool>() ? "true" : "false");
  case 'e':
    return out + value.value.value<Symbol>().name;
  default:
    return out + "?";
  }
}

}  // namespace

// An invalid statement prints "<empty>"; substatements follow in braces, each ending in ";".
std::string dump(const Statement &statement) {
  if (!statement.valid)
    return "<empty>";
  std::string out = statement.keyword;
  for (const Value &value : statement.args)
    out += " " + dump_value(value);
  if (!statement.sub.empty()) {
    out += " {";
    for (const Statement &sub : statement.sub)
      out += " " + dump(sub) + ";";
    out += " }";
  }
  return out;
}

// Each statement ends in ";", joined by single spaces.
std::string dump_all(const std::vector<Statement> &statements) {
  std::string out;
  for (const Statement &statement : statements)
    out += (out.empty() ? "" : " ") + dump(statement) + ";";
  return out;
}

// The parser's first invalid statement marks the end of input; exceptions propagate.
std::vector<Statement> parse_text(const std::string &text, const std::string &source) {
  Qel::IO::Memory stream(text.data(), text.size());
  Qel::DataFile::Parser parser(stream, source);
  std::vector<Statement> result;
  for (;;) {
    Statement statement = parser.parse();
    if (!statement.valid)
      return result;
    result.push_back(std::move(statement));
  }
}

// Returns the first exception's message, or "no error" when parsing succeeds.
std::string parse_failure(const std::string &text, const std::string &source) {
  try {
    parse_text(text, source);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace QelTest
