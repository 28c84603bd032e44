#ifndef QEL_GL_GLSL_EXCEPT_H
#define QEL_GL_GLSL_EXCEPT_H

#include <stdexcept>
#include <string>

#include "gl/glsl/location.h"

namespace Qel::GL::SL {

// A shader source the compiler cannot accept. The located forms read
// "<name>:<line>: <message>"; catch this class to catch the two below as well.
class invalid_shader_source : public std::runtime_error {
public:
  invalid_shader_source(const Location &location, const std::string &message);
  // The message is Qel::format(fmt, argument).
  invalid_shader_source(const Location &location, const std::string &fmt, const std::string &argument);
  invalid_shader_source(const Location &location, const std::string &fmt, const char *argument);
  // A text made elsewhere, such as already located messages joined with '\n'.
  explicit invalid_shader_source(const std::string &text);
  ~invalid_shader_source() override;
};

// Text the tokenizer cannot read: "Syntax error near '<text>': <message>".
class syntax_error : public invalid_shader_source {
public:
  syntax_error(const Location &location, const std::string &text, const std::string &message);
  ~syntax_error() override;
};

// A token where something else was expected: "Parse error at '<token>': expected <what>",
// where <what> is a quoted token ("';'") or a description ("end of line").
class parse_error : public invalid_shader_source {
public:
  parse_error(const Location &location, const std::string &token, const std::string &expected);
  ~parse_error() override;
};

// A fault of the compiler itself, not of the shader source: a pass met a tree it should
// never have made.
class internal_error : public std::logic_error {
public:
  explicit internal_error(const std::string &message);
  ~internal_error() override;
};

}  // namespace Qel::GL::SL

#endif
