#ifndef QEL_GL_GLSL_PREPROCESSOR_H
#define QEL_GL_GLSL_PREPROCESSOR_H

#include "core/noncopyable.h"
#include "gl/glsl/module.h"
#include "gl/version.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <string>

namespace Qel::GL::SL {

class Tokenizer;

// Reads the few directives the language keeps (version, line, and the QEL pragmas that
// split a text into stages and name its sources) from the tokenizer's directive line
// and reports each through a signal. Macro directives are rejected, not ignored.
class Preprocessor : private NonCopyable {
public:
  sigc::signal<void, const Version &> signal_version;
  sigc::signal<void, unsigned, const std::string &> signal_source;
  sigc::signal<void, Stage::Type> signal_stage_change;
  // The source number is -1 when the directive gives none.
  sigc::signal<void, int, int> signal_line;

  explicit Preprocessor(Tokenizer &tokenizer);
  ~Preprocessor() override;

  // Reads one directive line; the tokenizer has consumed its '#'.
  void preprocess();

private:
  void preprocess_version();
  void preprocess_line();
  void preprocess_pragma();
  void preprocess_stage();
  void preprocess_source();
  std::uint32_t parse_number();
  void expect_end_of_line();

  Tokenizer &tokenizer;
};

}  // namespace Qel::GL::SL

#endif
