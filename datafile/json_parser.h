#ifndef QEL_DATAFILE_JSON_PARSER_H
#define QEL_DATAFILE_JSON_PARSER_H

#include "datafile/parser_mode.h"

#include <cstdint>
#include <string>

namespace Qel::DataFile {

// Data files written as JSON. The members of the top-level object, or the elements of the
// top-level array (keyword "[]"), are the statements; a scalar value is the single argument,
// and a nested array or object gives sub-statements: elements take the owner's keyword
// followed by "[]", members their key.
//
//   {"size": [64, 32], "name": "a", "group": {"count": 2}}
//
// Numbers may carry a '+' sign, leading zeros (an octal base) and a leading '.'; a name is
// a run of letters: true and false are booleans, null and every other name a symbol.
class JsonParser : public ParserMode {
public:
  JsonParser(Input &input, const std::string &source);

  Statement parse_statement() override;

  // The contents of a string token with its escapes resolved, as UTF-8; a high and a low
  // surrogate escape in a row make one character. A malformed escape throws
  // std::invalid_argument "JsonParser::unescape", malformed UTF-8 or a lone surrogate the
  // UTF-8 codec's error.
  static std::string unescape(const std::string &text);

private:
  enum Kind { ELEMENT = 1, MEMBER = 2 };

  // Fills a statement in its place, so that sub-statements are built in their list nodes.
  void read_statement(Statement &statement, Token &&first, Kind kind, const Keyword &element_keyword,
                      std::uint32_t depth);
  Token parse_token();
  void finish_document();

  // 0 before the opening bracket, 1 in the top-level array, 2 in the top-level object,
  // 3 after the document.
  std::int32_t state = 0;
  // The line on which the last token began.
  std::int32_t token_line = 0;
};

}  // namespace Qel::DataFile

#endif
