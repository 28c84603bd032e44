#include "datafile/json_parser.h"

#include "datafile/except.h"
#include "datafile/text_parser.h"
#include "strings/format.h"
#include "strings/utf8.h"

#include <stdexcept>

namespace Qel::DataFile {

namespace {

// Fixed classes, whatever the locale; bytes 128 to 255 belong to none.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_delim(int c) {
  return is_space(c) || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ':';
}

// The same limit as blocks in the text syntax.
constexpr std::uint32_t max_depth = TextParser::max_depth;

// States of the number and name machine; strings are read on their own.
enum TokenState { SIGN, INTEGER, FRACTION, EXPONENT, EXPONENT_SIGN, EXPONENT_DIGITS, NAME };

bool completes(TokenState state) {
  return state == INTEGER || state == FRACTION || state == EXPONENT_DIGITS || state == NAME;
}

// The state after byte c, or -1 when c cannot continue the token.
int next_state(TokenState state, int c) {
  switch (state) {
  case SIGN:
    if (is_digit(c)) return INTEGER;
    return c == '.' ? FRACTION : -1;
  case INTEGER:
    if (is_digit(c)) return INTEGER;
    if (c == '.') return FRACTION;
    return c == 'e' || c == 'E' ? EXPONENT : -1;
  case FRACTION:
    if (is_digit(c)) return FRACTION;
    return c == 'e' || c == 'E' ? EXPONENT : -1;
  case EXPONENT:
    if (c == '+' || c == '-') return EXPONENT_SIGN;
    return is_digit(c) ? EXPONENT_DIGITS : -1;
  case EXPONENT_SIGN:
  case EXPONENT_DIGITS:
    return is_digit(c) ? EXPONENT_DIGITS : -1;
  case NAME:
    return is_alpha(c) ? NAME : -1;
  }
  throw std::logic_error("bad parser state");
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits of a \u escape starting at i, or -1.
long hex4(const std::string &text, std::size_t i) {
  if (text.size() - i < 4)
    return -1;
  long value = 0;
  for (std::size_t n = 0; n < 4; ++n) {
    int digit = hex_value(text[i + n]);
    if (digit < 0)
      return -1;
    value = value << 4 | digit;
  }
  return value;
}

// Bytes of a token gather here and go onto its text in runs: a push_back per byte cost
// more than reading the byte. Flushed before the text is used.
class TextRun {
public:
  explicit TextRun(std::string &out) : text(out) {}
  void add(int c) {
    if (count == sizeof bytes)
      flush();
    bytes[count++] = static_cast<char>(c);
  }
  std::string &flush() {
    text.append(bytes, count);
    count = 0;
    return text;
  }

private:
  std::string &text;
  char bytes[64];
  std::size_t count = 0;
};

bool is_special(const Token &token, char c) {
  return token.kind == Token::SPECIAL && token.text.size() == 1 && token.text[0] == c;
}

}  // namespace

JsonParser::JsonParser(Input &input, const std::string &source) : ParserMode(input, source) {}

Statement JsonParser::parse_statement() {
  if (state == 3)
    return Statement();
  const std::int32_t began = state;
  Token token = parse_token();
  if (state == 0) {
    if (is_special(token, '['))
      state = 1;
    else if (is_special(token, '{'))
      state = 2;
    else {
      state = 3;
      throw syntax_error(token.text);
    }
    token = parse_token();
  }
  if ((state == 1 && is_special(token, ']')) || (state == 2 && is_special(token, '}'))) {
    state = 3;
    finish_document();
    return Statement();
  }
  if (began != 0) {
    if (!is_special(token, ','))
      throw syntax_error(token.text);
    token = parse_token();
  }
  static const Keyword top_level_element("[]");
  Statement statement;
  read_statement(statement, std::move(token), state == 1 ? ELEMENT : MEMBER, top_level_element, 0);
  return statement;
}

// Nothing but whitespace may follow the document, so that the input is exhausted once it
// has been read and a loader reading while the parser tests true stops.
void JsonParser::finish_document() {
  Token token = parse_token();
  if (!token.is_end())
    throw syntax_error(token.text);
}

void JsonParser::read_statement(Statement &statement, Token &&first, Kind kind, const Keyword &element_keyword,
                                std::uint32_t depth) {
  statement.valid = true;
  statement.source = *src;
  statement.line = token_line;  // the first token is always the last one read
  enum { KEY, COLON, VALUE, ARRAY_START, ARRAY_NEXT, ARRAY_SEPARATOR, OBJECT_START, OBJECT_NEXT, OBJECT_SEPARATOR } phase;
  if (kind == ELEMENT) {
    statement.keyword = element_keyword;
    phase = VALUE;
  } else {
    phase = KEY;
  }
  // Built once for all elements of an array value, which share it.
  Keyword elements;

  // The end of the input is an ordinary SPECIAL token here: wherever it comes, the document
  // is cut off and it fails as out of place.
  Token token = std::move(first);
  for (;; token = parse_token()) {
    const bool special = token.kind == Token::SPECIAL;
    const char c = special && !token.text.empty() ? token.text[0] : 0;
    switch (phase) {
    case KEY:
      if (token.kind != Token::STRING)
        throw syntax_error(token.text);
      statement.keyword = std::move(token.text);
      phase = COLON;
      break;
    case COLON:
      if (c != ':')
        throw syntax_error(token.text);
      phase = VALUE;
      break;
    case VALUE:
      if (c == '[') {
        phase = ARRAY_START;
      } else if (c == '{') {
        phase = OBJECT_START;
      } else if (special) {
        throw syntax_error(token.text);
      } else {
        statement.append_from_token(token);
        return;
      }
      break;
    case ARRAY_START:
    case OBJECT_START:
      if ((phase == ARRAY_START && c == ']') || (phase == OBJECT_START && c == '}'))
        return;
      [[fallthrough]];
    case ARRAY_NEXT:
    case OBJECT_NEXT:
      // After a comma a closing bracket begins the next element or member and fails there.
      if (depth >= max_depth)
        throw nesting_error(format("arrays and objects nested deeper than %d", max_depth));
      if (phase == ARRAY_START || phase == ARRAY_NEXT) {
        if (phase == ARRAY_START)
          elements = statement.keyword.str() + "[]";
        read_statement(statement.sub.emplace_back(), std::move(token), ELEMENT, elements, depth + 1);
        phase = ARRAY_SEPARATOR;
      } else {
        read_statement(statement.sub.emplace_back(), std::move(token), MEMBER, Keyword(), depth + 1);
        phase = OBJECT_SEPARATOR;
      }
      break;
    case ARRAY_SEPARATOR:
      if (c == ']')
        return;
      if (c != ',')
        throw syntax_error(token.text);
      phase = ARRAY_NEXT;
      break;
    case OBJECT_SEPARATOR:
      if (c == '}')
        return;
      if (c != ',')
        throw syntax_error(token.text);
      phase = OBJECT_NEXT;
      break;
    }
  }
}

Token JsonParser::parse_token() {
  int b = in->get();
  while (is_space(b))
    b = in->get();
  token_line = in->get_line();
  Token token;
  if (b < 0)
    return token;  // the end of the input

  std::string &text = token.text;
  text.push_back(static_cast<char>(b));
  TokenState state;
  switch (b) {
  case '[':
  case ']':
  case '{':
  case '}':
  case ',':
  case ':':
    return token;  // SPECIAL
  case '"': {
    // The bytes up to the closing quote; escapes and bytes beyond ASCII need unescape.
    bool plain = true;
    text.clear();
    TextRun run(text);
    for (;;) {
      int c = in->get();
      if (c < 0)
        throw parse_error('"' + run.flush());  // a string still open at the end of the input
      if (c == '"')
        break;
      if (c == '\\') {
        run.add('\\');
        c = in->get();
        if (c < 0)
          throw parse_error('"' + run.flush());
        plain = false;
      } else if (c >= 0x80) {
        plain = false;
      }
      run.add(c);
    }
    run.flush();
    if (!is_delim(in->peek())) {
      int c = in->get();
      text = '"' + text + '"';
      if (c >= 0)
        text.push_back(static_cast<char>(c));
      throw parse_error(text);
    }
    token.kind = Token::STRING;
    if (!plain)
      text = unescape(text);
    return token;
  }
  case '+':
  case '-':
    state = SIGN;
    break;
  case '.':
    state = FRACTION;
    break;
  default:
    if (is_digit(b))
      state = INTEGER;
    else if (is_alpha(b))
      state = NAME;
    else
      throw parse_error(text);
  }

  TextRun run(text);
  while (!(completes(state) && is_delim(in->peek()))) {
    int c = in->get();
    // A number or name cut off by the end of the input.
    if (c < 0)
      throw parse_error(run.flush());
    run.add(c);
    int next = next_state(state, c);
    if (next < 0)
      throw parse_error(run.flush());
    state = static_cast<TokenState>(next);
  }
  run.flush();
  token.kind = state == INTEGER ? Token::INTEGER : state == NAME ? Token::IDENTIFIER : Token::FLOAT;
  return token;
}

std::string JsonParser::unescape(const std::string &text) {
  StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
  StringCodec::Utf8::Encoder encoder(StringCodec::THROW);
  std::string out;
  out.reserve(text.size());
  for (auto i = text.begin(); i != text.end();) {
    const auto byte = static_cast<unsigned char>(*i);
    if (byte >= 0x80) {
      // A well-formed character encodes back to its own bytes.
      auto begin = i;
      decoder.decode_char(text, i);
      out.append(begin, i);
      continue;
    }
    ++i;
    if (byte != '\\') {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    if (i == text.end())
      throw std::invalid_argument("JsonParser::unescape");
    const char c = *i++;
    switch (c) {
    case '"':
    case '/':
    case '\\':
      out.push_back(c);
      break;
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'u': {
      const std::size_t at = static_cast<std::size_t>(i - text.begin());
      long code = hex4(text, at);
      if (code < 0)
        throw std::invalid_argument("JsonParser::unescape");
      i += 4;
      // A high surrogate escape followed by a low one is a single character beyond U+FFFF;
      // any other surrogate is left to the encoder, which refuses it.
      if (code >= 0xD800 && code <= 0xDBFF && text.end() - i >= 6 && i[0] == '\\' && i[1] == 'u') {
        long low = hex4(text, at + 6);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
      }
      encoder.encode_char(static_cast<StringCodec::UnicodeChar>(code), out);
      break;
    }
    default:
      throw std::invalid_argument("JsonParser::unescape");
    }
  }
  return out;
}

}  // namespace Qel::DataFile
