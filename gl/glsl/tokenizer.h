#ifndef QEL_GL_GLSL_TOKENIZER_H
#define QEL_GL_GLSL_TOKENIZER_H

#include "core/noncopyable.h"
#include "gl/glsl/location.h"

#include <sigc++/signal.h>

#include <deque>
#include <string>

namespace Qel::GL::SL {

// Cuts one shading-language source text into tokens: identifiers, numbers, string
// literals and operators, each a plain string; the empty string is the end of the text
// (or of a directive line while one is read). Counts lines, skips comments, and hands a
// '#' that starts a line to the preprocessor through signal_preprocess, with reading
// limited to the directive's line until the handler returns.
class Tokenizer : private NonCopyable {
public:
  sigc::signal<void> signal_preprocess;

  Tokenizer();
  ~Tokenizer() override;

  // Starts reading the text, which must outlive the reading, at line 1 of the name.
  void begin(const std::string &source, const std::string &name);
  // The newlines of the white space and comments that follow do not count, so the next
  // line read is the location's line.
  void set_location(const Location &new_location);
  const Location &get_location() const { return location; }

  // Consumes the next token; the reference stays valid until the next consuming call.
  const std::string &parse_token();
  // The token index places ahead, not consumed.
  const std::string &peek_token(unsigned index = 0);
  // Consumes a token; parse_error expecting the quoted text when it is another.
  void expect(const std::string &token);

  // Set by every consumed token; the parser's error recovery clears it to see whether a
  // failed construct moved on.
  bool get_progress_mark() const { return progress_mark; }
  void clear_progress_mark() { progress_mark = false; }
  const std::string &get_last_token() const { return last_token; }

private:
  std::string read_token();
  void skip_comments_and_white_space();
  std::string read_identifier();
  std::string read_string_literal();
  std::string read_number();
  std::string read_operator();
  void preprocess();

  const char *iter = nullptr;
  const char *source_end = nullptr;
  const char *text_end = nullptr;
  Location location;
  bool progress_mark = false;
  bool at_line_start = true;
  bool suppress_line_advance = false;
  std::string last_token;
  std::deque<std::string> next_tokens;
};

}  // namespace Qel::GL::SL

#endif
