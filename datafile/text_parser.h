#ifndef QEL_DATAFILE_TEXT_PARSER_H
#define QEL_DATAFILE_TEXT_PARSER_H

#include "datafile/parser_mode.h"

#include <cstdint>
#include <string>

namespace Qel::DataFile {

// The hand-written syntax:
//
//   // a comment to the end of the line
//   name "first item";
//   size 64 0x40 1.5e2 -3;
//   data =AAEC/w==;
//   group "a" { count 2; /* a comment */ enabled true; };
//
// A statement is an identifier, its arguments (integers, floats, strings, base64 data
// blocks, identifiers) and ";" or a block "{ ... }" followed by ";".
class TextParser : public ParserMode {
public:
  // Blocks nested deeper than this throw nesting_error instead of exhausting the stack.
  static constexpr std::uint32_t max_depth = 1000;

  TextParser(Input &input, const std::string &source);

  Statement parse_statement() override;

  // Standard base64 with every '=' ignored; std::invalid_argument
  // "TextParser::base64_decode" on any byte outside the alphabet.
  static std::string base64_decode(const std::string &data);

private:
  Statement parse_statement(Token &&first, std::uint32_t depth);
  Token parse_token();
};

}  // namespace Qel::DataFile

#endif
