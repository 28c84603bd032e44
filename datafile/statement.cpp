/*
 * The out-of-line parts of statements: the integer range error, the shared empty keyword text,
 * locations, signatures, and the conversion of tokens into typed arguments.
 */
#include "datafile/statement.h"

#include "core/demangle.h"

#include <ostream>

namespace Qel::DataFile {

void Value::out_of_range(long stored, const std::type_info &type) {
  throw std::out_of_range(format("%d out of range for %s", stored, Debug::demangle(type.name())));
}

// A single static empty string, so a keyword without text can still return a reference that
// outlives the call.
const std::string &Keyword::empty_text() {
  static const std::string empty;
  return empty;
}

std::ostream &operator<<(std::ostream &out, const Keyword &keyword) { return out << keyword.str(); }

// Control follows from the keyword alone, so a keyword shorter than two characters is never
// control.
Statement::Statement(const std::string &keyword)
    : keyword(keyword), valid(true), control(keyword.compare(0, 2, "__") == 0) {}

std::string Statement::get_location() const {
  if (line == 0)
    return source;
  return source + format(":%d", line);
}

std::string Statement::get_signature() const {
  std::string signature;
  // Each argument adds exactly one letter, so the argument count is the exact length.
  signature.reserve(args.size());
  for (const Value &arg : args)
    signature += arg.signature;
  return signature;
}

void Statement::append_from_token(const Token &token) {
  switch (token.kind) {
  case Token::INTEGER: {
    FormatSpec spec;
    spec.base = 0;  // the literal's own prefix decides: 0x, 0b, 0 or none
    args.emplace_back('i', lexical_cast<long>(token.text, spec));
    break;
  }
  case Token::FLOAT:
    args.emplace_back('f', lexical_cast<double>(token.text));
    break;
  case Token::STRING:
    args.emplace_back('s', token.text);
    break;
  // Only the exact words true and false become booleans; any other identifier is kept as a Symbol.
  case Token::IDENTIFIER:
    if (token.text == "true")
      args.emplace_back('b', true);
    else if (token.text == "false")
      args.emplace_back('b', false);
    else
      args.emplace_back('e', Symbol{token.text});
    break;
  default:
    throw std::invalid_argument("Statement::append_from_token");
  }
}

}  // namespace Qel::DataFile
