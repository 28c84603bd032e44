/*
 * Holds the process-wide operator table and its lookup. Entries are grouped by precedence,
 * tightest first. One token may appear under several types, such as '-' as a prefix at 3 and as a
 * binary operator at 5, and the type picks between them. The closing NO_OPERATOR entry stops scans
 * and has a precedence above every real operator.
 */
#include "gl/glsl/operator.h"

#include "core/except.h"

namespace Qel::GL::SL {

// Scanned in this order by the tokenizer and the parser.
const Operator Operator::operators[] = {
    {"[", "]", 2, BINARY, LEFT_TO_RIGHT},
    {"(", ")", 2, POSTFIX, LEFT_TO_RIGHT},
    {".", "", 2, POSTFIX, LEFT_TO_RIGHT},
    {"++", "", 2, POSTFIX, LEFT_TO_RIGHT},
    {"--", "", 2, POSTFIX, LEFT_TO_RIGHT},
    {"++", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"--", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"+", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"-", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"~", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"!", "", 3, PREFIX, RIGHT_TO_LEFT},
    {"*", "", 4, BINARY, ASSOCIATIVE},
    {"/", "", 4, BINARY, LEFT_TO_RIGHT},
    {"%", "", 4, BINARY, LEFT_TO_RIGHT},
    {"+", "", 5, BINARY, ASSOCIATIVE},
    {"-", "", 5, BINARY, LEFT_TO_RIGHT},
    {"<<", "", 6, BINARY, LEFT_TO_RIGHT},
    {">>", "", 6, BINARY, LEFT_TO_RIGHT},
    {"<", "", 7, BINARY, LEFT_TO_RIGHT},
    {">", "", 7, BINARY, LEFT_TO_RIGHT},
    {"<=", "", 7, BINARY, LEFT_TO_RIGHT},
    {">=", "", 7, BINARY, LEFT_TO_RIGHT},
    {"==", "", 8, BINARY, LEFT_TO_RIGHT},
    {"!=", "", 8, BINARY, LEFT_TO_RIGHT},
    {"&", "", 9, BINARY, ASSOCIATIVE},
    {"^", "", 10, BINARY, ASSOCIATIVE},
    {"|", "", 11, BINARY, ASSOCIATIVE},
    {"&&", "", 12, BINARY, ASSOCIATIVE},
    {"^^", "", 13, BINARY, ASSOCIATIVE},
    {"||", "", 14, BINARY, ASSOCIATIVE},
    {"?", ":", 15, TERNARY, RIGHT_TO_LEFT},
    {"=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"+=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"-=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"*=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"/=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"%=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"<<=", "", 16, BINARY, RIGHT_TO_LEFT},
    {">>=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"&=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"^=", "", 16, BINARY, RIGHT_TO_LEFT},
    {"|=", "", 16, BINARY, RIGHT_TO_LEFT},
    {",", "", 17, BINARY, LEFT_TO_RIGHT},
    {"", "", 18, NO_OPERATOR, LEFT_TO_RIGHT},
};

// Example: ('-', BINARY) skips the prefix '-' and returns the entry of precedence 5. ('++',
// PREFIX) skips the postfix one and returns precedence 3.
const Operator &Operator::get_operator(const std::string &token, Type type) {
  // The scan stops at the terminating entry, so that entry is never returned.
  for (const Operator *entry = operators; entry->type != NO_OPERATOR; ++entry)
    if (entry->type == type && token == entry->token)
      return *entry;
  // A token with no entry of that type, such as ('~', BINARY), ends up here.
  throw key_error(token);
}

}  // namespace Qel::GL::SL
