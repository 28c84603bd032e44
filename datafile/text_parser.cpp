/*
 * Reads the text syntax. parse_token skips whitespace and comments, then extends a token one byte
 * at a time through a state machine until it is in a completing state and a delimiter is next.
 * parse_statement gathers arguments up to ';' or a '{' block, and reads the block's sub-statements
 * by calling itself at a greater depth. Quoted strings are unescaped, and '='-delimited data is
 * base64-decoded; both become STRING tokens.
 */
#include "datafile/text_parser.h"

#include "datafile/except.h"
#include "strings/format.h"
#include "strings/utils.h"

#include <stdexcept>

namespace Qel::DataFile {

namespace {

// Fixed classes, whatever the locale; bytes 128 to 255 belong to none.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_odigit(int c) { return c >= '0' && c <= '7'; }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// '/' counts as a delimiter so a comment can follow a token directly, as in 12//note; '{', '}' and
// ';' end a token without a space.
bool is_delim(int c) { return is_space(c) || c == '{' || c == '}' || c == ';' || c == '/'; }

// States of the token machine.
enum TokenState {
  SIGN,
  ZERO,
  DECIMAL,
  HEXADECIMAL,
  OCTAL,
  FRACTION,
  EXPONENT,
  EXPONENT_SIGN,
  EXPONENT_DIGITS,
  IDENTIFIER,
  STRING,
  STRING_ESCAPE,
  STRING_END,
  DATA,
  DATA_END,
};

// States in which a following delimiter completes the token.
bool completes(TokenState state) {
  switch (state) {
  case ZERO:
  case DECIMAL:
  case HEXADECIMAL:
  case OCTAL:
  case FRACTION:
  case EXPONENT_DIGITS:
  case IDENTIFIER:
  case STRING_END:
  case DATA_END:
    return true;
  default:
    return false;
  }
}

// The state after byte c, or -1 when c cannot continue the token.
int next_state(TokenState state, int c) {
  // SIGN, EXPONENT and EXPONENT_SIGN do not complete, so "1e;" fails: the ';' is taken as the next
  // byte, has no transition, and raises parse_error on "1e;".
  switch (state) {
  case SIGN:
    if (c == '0') return ZERO;
    if (is_digit(c)) return DECIMAL;
    if (c == '.') return FRACTION;
    return -1;
  case ZERO:
    if (c == 'x') return HEXADECIMAL;
    if (is_digit(c)) return OCTAL;  // 8 and 9 too: "08" is a token that fails to convert
    if (c == '.') return FRACTION;
    return -1;
  case DECIMAL:
    if (is_digit(c)) return DECIMAL;
    if (c == '.') return FRACTION;
    if (c == 'e' || c == 'E') return EXPONENT;
    return -1;
  case HEXADECIMAL:
    return is_xdigit(c) ? HEXADECIMAL : -1;
  case OCTAL:
    return is_odigit(c) ? OCTAL : -1;
  case FRACTION:
    if (is_digit(c)) return FRACTION;
    if (c == 'e' || c == 'E') return EXPONENT;
    return -1;
  case EXPONENT:
    if (c == '+' || c == '-') return EXPONENT_SIGN;
    return is_digit(c) ? EXPONENT_DIGITS : -1;
  case EXPONENT_SIGN:
  case EXPONENT_DIGITS:
    return is_digit(c) ? EXPONENT_DIGITS : -1;
  case IDENTIFIER:
    return is_alpha(c) || is_digit(c) || c == '_' || c == '-' ? IDENTIFIER : -1;
  case STRING:
    if (c == '\\') return STRING_ESCAPE;
    return c == '"' ? STRING_END : STRING;
  case STRING_ESCAPE:
    return STRING;
  case STRING_END:
    return -1;
  case DATA:
    // Data runs from the opening '=' through base64 characters to one or more closing '='. It
    // completes only in DATA_END, so "=abc;" without a closing '=' is a parse error.
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '/') return DATA;
    return c == '=' ? DATA_END : -1;
  case DATA_END:
    return c == '=' ? DATA_END : -1;
  }
  throw std::logic_error("bad parser state");
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

TextParser::TextParser(Input &input, const std::string &source) : ParserMode(input, source) {}

Statement TextParser::parse_statement() {
  // Both an exhausted input and a first token that is the end marker yield the empty, invalid
  // statement that ends parsing.
  if (in->exhausted())
    return Statement();
  Token first = parse_token();
  if (first.is_end())
    return Statement();
  return parse_statement(std::move(first), 0);
}

Statement TextParser::parse_statement(Token &&first, std::uint32_t depth) {
  // Every statement, sub-statements included, must begin with an identifier; a stray string or ';'
  // is a syntax error naming that token's text.
  if (first.kind != Token::IDENTIFIER)
    throw syntax_error(first.text);
  Statement statement;
  statement.keyword = std::move(first.text);
  statement.valid = true;
  statement.source = *src;
  statement.line = in->get_line();

  enum { ARGUMENTS, BLOCK, AFTER_BLOCK } phase = ARGUMENTS;
  for (;;) {
    Token token = parse_token();
    const bool special = token.kind == Token::SPECIAL;
    const char c = special && !token.text.empty() ? token.text[0] : 0;
    switch (phase) {
    case ARGUMENTS:
      if (c == '{')
        phase = BLOCK;
      else if (c == ';')
        return statement;
      else if (special)
        throw syntax_error(token.text);
      else
        statement.append_from_token(token);
      break;
    case BLOCK:
      if (c == '}') {
        phase = AFTER_BLOCK;
      } else if (token.is_end()) {
        // A block cut off by the end of the file is an error, not a shorter statement.
        throw syntax_error(token.text);
      } else {
        // With max_depth 2, a top-level statement (depth 0) may hold one at depth 1, which may
        // hold one at depth 2; a block inside that one throws nesting_error.
        if (depth >= max_depth)
          throw nesting_error(format("blocks nested deeper than %d", max_depth));
        statement.sub.push_back(parse_statement(std::move(token), depth + 1));
      }
      break;
    case AFTER_BLOCK:
      // After a closing brace only ';' is accepted, so "a { b; }" followed by the end of the file
      // is a syntax error.
      if (c == ';')
        return statement;
      throw syntax_error(token.text);
    }
  }
}

Token TextParser::parse_token() {
  enum { NONE, LINE, BLOCK, CLOSING } comment = NONE;
  int b;
  for (;;) {
    b = in->get();
    if (b < 0) {
      // The end of the input inside any comment is a parse error; this includes a // comment on
      // the last line with no line feed after it.
      if (comment != NONE)
        throw parse_error(std::string());
      return Token();
    }
    // Every byte is looked past, the one that begins a token too: after the ';' of "__z;"
    // the next byte is already held when the decompression starts, and files are written so.
    const int n = in->peek();
    if (comment == CLOSING) {
      // This is the '/' of "*/".
      comment = NONE;
    } else if (comment == LINE) {
      if (b == '\n')
        comment = NONE;
    } else if (comment == BLOCK) {
      // The '*' of an opening "/*" may also close it: "/*/" is a whole comment.
      if (b == '*' && n == '/')
        comment = CLOSING;
    } else if (b == '/' && n == '/') {
      comment = LINE;
    } else if (b == '/' && n == '*') {
      comment = BLOCK;
    } else if (!is_space(b)) {
      break;
    }
  }

  Token token;
  std::string &text = token.text;
  text.push_back(static_cast<char>(b));
  TokenState state;
  // Punctuation is a complete token at once and keeps the default SPECIAL kind; every other start
  // byte picks the state the machine begins in.
  if (b == '{' || b == '}' || b == ';')
    return token;  // SPECIAL
  else if (b == '"')
    state = STRING;
  else if (b == '=')
    state = DATA;
  else if (b == '+' || b == '-')
    state = SIGN;
  else if (b == '0')
    state = ZERO;
  else if (is_digit(b))
    state = DECIMAL;
  else if (b == '.')
    state = FRACTION;
  else if (is_alpha(b) || b == '_' || b == '\\')
    state = IDENTIFIER;
  else
    throw parse_error(text);

  bool escaped = false;
  // The token ends only in a completing state with a delimiter next. Spaces inside a string
  // therefore stay in it, and "12a" fails on the byte that has no transition.
  while (!(completes(state) && is_delim(in->peek()))) {
    int c = in->get();
    // Every statement ends in ';', so a token cut off by the end of the file is too.
    if (c < 0)
      throw syntax_error(std::string());
    text.push_back(static_cast<char>(c));
    int next = next_state(state, c);
    if (next < 0)
      throw parse_error(text);
    escaped |= next == STRING_ESCAPE;
    state = static_cast<TokenState>(next);
  }

  switch (state) {
  case ZERO:
  case DECIMAL:
  case HEXADECIMAL:
  case OCTAL:
    token.kind = Token::INTEGER;
    break;
  case FRACTION:
  case EXPONENT_DIGITS:
    token.kind = Token::FLOAT;
    break;
  case IDENTIFIER:
    token.kind = Token::IDENTIFIER;
    if (text[0] == '\\')
      text.erase(0, 1);
    break;
  case STRING_END:
    token.kind = Token::STRING;
    text.pop_back();
    text.erase(0, 1);
    if (escaped)
      text = c_unescape(text);
    break;
  case DATA_END:
    token.kind = Token::STRING;
    text = base64_decode(text);
    break;
  default:
    throw std::logic_error("bad parser state");
  }
  return token;
}

// Each character adds 6 bits and a byte is emitted whenever 8 are pending. Four characters give
// three bytes; three characters give 18 bits, which is two bytes, and the 2 leftover bits are
// dropped.
std::string TextParser::base64_decode(const std::string &data) {
  std::string result;
  result.reserve(data.size() * 3 / 4);
  unsigned accumulator = 0;
  int bits = 0;
  for (char c : data) {
    // Every '=' is skipped, the leading marker and the padding alike, wherever it stands.
    if (c == '=')
      continue;
    int value = base64_value(c);
    if (value < 0)
      throw std::invalid_argument("TextParser::base64_decode");
    // Masking to 24 bits keeps the shift from overflowing; only the lowest pending bits are ever
    // read.
    accumulator = (accumulator << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.push_back(static_cast<char>(accumulator >> bits & 0xFF));
    }
  }
  return result;
}

}  // namespace Qel::DataFile
