/*
 * Reads tokens from the range [iter, source_end), which normally reaches text_end and shrinks to
 * one line while signal_preprocess handles a directive. read_token skips white space and comments
 * while counting lines, then picks a reader by the first character. parse_token and peek_token
 * share a queue of tokens read ahead, so looking ahead never changes what is consumed. A '#'
 * starts a directive only as the first token of a line, and not on a line a block comment runs
 * into; anywhere else it is an invalid character.
 */
#include "gl/glsl/tokenizer.h"

#include "gl/glsl/except.h"
#include "gl/glsl/operator.h"
#include "strings/format.h"

#include <cstring>

namespace Qel::GL::SL {

namespace {

// ASCII only: bytes from 0x80 up belong to no class.
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_word_char(char c) {
  return is_letter(c) || is_digit(c) || c == '_';
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_invalid(char c) {
  return c == '#' || c == '$' || c == '\'' || c == '@' || c == '\\' || c == '`';
}

// Operator tokens grow only along the entries of the operator table.
bool continues_operator(const std::string &taken, char next) {
  // Without this check, a '\0' would match the terminator of a table token that taken already
  // spells out in full.
  if (next == '\0')
    return false;
  for (const Operator &op : Operator::operators) {
    std::size_t i = 0;
    // Walks the common prefix; i reaches taken.size() only when taken is a prefix of op.token.
    // With an entry "<<" in the table, taken "<" and next '<' give true.
    while (i < taken.size() && op.token[i] != '\0' && op.token[i] == taken[i])
      ++i;
    if (i == taken.size() && op.token[i] == next)
      return true;
  }
  return false;
}

}  // namespace

Tokenizer::Tokenizer() {
  location.line = 0;
}

Tokenizer::~Tokenizer() = default;

void Tokenizer::begin(const std::string &source, const std::string &name) {
  iter = source.data();
  source_end = text_end = source.data() + source.size();
  location = Location{name, 1};
  // at_line_start begins true, so a '#' at the start of the first line is a directive.
  at_line_start = true;
  last_token.clear();
  next_tokens.clear();
}

void Tokenizer::set_location(const Location &new_location) {
  location = new_location;
  suppress_line_advance = true;
}

const std::string &Tokenizer::parse_token() {
  // Set even when the token is the empty end marker.
  progress_mark = true;
  // Tokens peeked earlier come first, in the order they were read; the text is read only when none
  // are waiting.
  if (next_tokens.empty()) {
    last_token = read_token();
  } else {
    last_token = std::move(next_tokens.front());
    next_tokens.pop_front();
  }
  return last_token;
}

const std::string &Tokenizer::peek_token(unsigned index) {
  // Reads ahead until the queue holds index + 1 tokens; past the end of the text it fills with
  // empty strings.
  while (next_tokens.size() <= index)
    next_tokens.push_back(read_token());
  return next_tokens[index];
}

void Tokenizer::expect(const std::string &token) {
  const std::string &got = parse_token();
  if (got != token)
    throw parse_error(location, got, format("'%s'", token));
}

std::string Tokenizer::read_token() {
  while (true) {
    skip_comments_and_white_space();
    // Captured before clearing: every token read ends the line start, and only the newlines
    // skipped before the next token set it again.
    bool line_start = at_line_start;
    at_line_start = false;
    if (iter == source_end)
      return {};
    char c = *iter;
    if (line_start && c == '#') {
      ++iter;
      preprocess();
      // The directive has consumed its line; reading goes on for a real token, so a caller never
      // sees the '#'.
      continue;
    }
    if (is_letter(c) || c == '_')
      return read_identifier();
    if (c == '"')
      return read_string_literal();
    if (is_digit(c))
      return read_number();
    if (is_invalid(c))
      throw syntax_error(location, std::string(1, c), "Invalid character in source");
    // Any other character, including control bytes and bytes from 0x80 up, becomes an operator
    // token of one to three characters.
    return read_operator();
  }
}

void Tokenizer::skip_comments_and_white_space() {
  enum { NORMAL, AFTER_SLASH, LINE_COMMENT, BLOCK_COMMENT, STAR_SEEN } state = NORMAL;
  for (; iter != source_end; ++iter) {
    char c = *iter;
    if (state == NORMAL) {
      if (c == '/')
        state = AFTER_SLASH;
      else if (!is_white_space(c))
        break;
    } else if (state == AFTER_SLASH) {
      if (c == '/') {
        state = LINE_COMMENT;
      } else if (c == '*') {
        state = BLOCK_COMMENT;
      } else {
        // The slash was an operator after all.
        --iter;
        // break skips the loop's increment, so iter stays on the slash and read_operator reads it.
        break;
      }
    } else if (state == LINE_COMMENT) {
      if (c == '\n')
        state = NORMAL;
    } else if (state == BLOCK_COMMENT) {
      if (c == '*')
        state = STAR_SEEN;
    } else if (c == '/') {
      state = NORMAL;
    } else if (c != '*') {
      state = BLOCK_COMMENT;
    }
    if (c == '\n') {
      // Only the newline that ends a "#line" directive keeps the number it set.
      if (suppress_line_advance)
        suppress_line_advance = false;
      else
        ++location.line;
      // A newline inside a block comment does not make a line start; the newline ending a line
      // comment does, because its state is already NORMAL here.
      at_line_start = state != BLOCK_COMMENT;
    }
  }
  // Cleared even when no newline came, so any later newline counts.
  suppress_line_advance = false;
}

std::string Tokenizer::read_identifier() {
  const char *start = iter;
  while (iter != source_end && is_word_char(*iter))
    ++iter;
  return std::string(start, iter);
}

std::string Tokenizer::read_string_literal() {
  // The token keeps both quotes; a quote right after a backslash does not end it.
  const char *start = iter++;
  bool escaped = false;
  for (; iter != source_end; ++iter) {
    if (*iter == '"' && !escaped) {
      ++iter;
      break;
    }
    escaped = *iter == '\\';
  }
  return std::string(start, iter);
}

std::string Tokenizer::read_number() {
  const char *start = iter++;
  bool point = false;
  for (; iter != source_end; ++iter) {
    // Only one point belongs to the number: "1.5.3" stops before the second point.
    if (*iter == '.' && !point)
      point = true;
    else if (!is_digit(*iter))
      break;
  }
  // Read before the octal check, which therefore lets "012e3" pass; "012" is refused, while "0",
  // "0.5" and "01f" are not.
  bool exponent = iter != source_end && (*iter == 'e' || *iter == 'E');
  // GLSL reads an integer with a leading zero as octal; rather than a second meaning for
  // the same digits, such a literal is refused.
  if (*start == '0' && iter - start > 1 && !point && !exponent && !(iter != source_end && *iter == 'f'))
    throw syntax_error(location, std::string(start, iter), "Octal numeric literal not supported");
  if (exponent) {
    ++iter;
    if (iter != source_end && (*iter == '+' || *iter == '-'))
      ++iter;
    // An exponent needs a digit after the e and its sign, so "1e" and "1e+" throw.
    if (iter == source_end || !is_digit(*iter))
      throw syntax_error(location, std::string(start, iter), "Incomplete numeric literal");
    while (iter != source_end && is_digit(*iter))
      ++iter;
    // After an exponent only f may follow, so "1e5u" fails as garbage below.
    if (iter != source_end && *iter == 'f')
      ++iter;
  } else if (iter != source_end && (*iter == 'f' || *iter == 'u')) {
    ++iter;
  }
  // A letter, digit or underscore right after the literal is refused: "12ab" and "1.0ff" throw.
  if (iter != source_end && is_word_char(*iter))
    throw syntax_error(location, std::string(start, iter), "Garbage at end of numeric literal");
  return std::string(start, iter);
}

std::string Tokenizer::read_operator() {
  // The first character is always taken and at most two more follow, so no operator token is
  // longer than three characters.
  std::string token(1, *iter++);
  for (int i = 0; i < 2 && iter != source_end && continues_operator(token, *iter); ++i)
    token += *iter++;
  return token;
}

void Tokenizer::preprocess() {
  std::deque<std::string> saved;
  // Tokens already read ahead lie before the '#' in the text; setting them aside lets the
  // handler's own reads see only the directive's line, and they are put back afterwards.
  saved.swap(next_tokens);
  // The line ends at its newline, which stays unread, so the next skip counts it and marks a line
  // start.
  const char *line_end = static_cast<const char *>(std::memchr(iter, '\n', text_end - iter));
  if (!line_end)
    line_end = text_end;
  source_end = line_end;
  try {
    signal_preprocess.emit();
  } catch (...) {
    // Reading goes on behind whatever the handler consumed, the rest of the line included.
    source_end = text_end;
    next_tokens.swap(saved);
    throw;
  }
  // Whatever the handler left unread on the line is dropped.
  iter = line_end;
  source_end = text_end;
  next_tokens.swap(saved);
}

}  // namespace Qel::GL::SL
