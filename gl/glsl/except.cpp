/*
 * Builds the messages of the shader compiler's exceptions. The located forms put "<name>:<line>: "
 * in front through the local helper, and the format overloads run format first and then hand the
 * result to the located constructor. Syntax and parse errors wrap their own wording in that same
 * located form. Internal errors derive from std::logic_error instead and keep the message as
 * given.
 */
#include "gl/glsl/except.h"

#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

std::string located(const Location &location, const std::string &message) {
  return format("%s:%d: %s", location.name, location.line, message);
}

}  // namespace

invalid_shader_source::invalid_shader_source(const Location &location, const std::string &message)
    : std::runtime_error(located(location, message)) {}

invalid_shader_source::invalid_shader_source(const Location &location, const std::string &fmt,
                                             const std::string &argument)
    : invalid_shader_source(location, format(fmt, argument)) {}

invalid_shader_source::invalid_shader_source(const Location &location, const std::string &fmt,
                                             const char *argument)
    : invalid_shader_source(location, format(fmt, argument)) {}

// No prefix is added, so a text made of several located messages keeps each message's own prefix.
invalid_shader_source::invalid_shader_source(const std::string &text) : std::runtime_error(text) {}

invalid_shader_source::~invalid_shader_source() = default;

syntax_error::syntax_error(const Location &location, const std::string &text, const std::string &message)
    : invalid_shader_source(location, format("Syntax error near '%s': %s", text, message)) {}

syntax_error::~syntax_error() = default;

parse_error::parse_error(const Location &location, const std::string &token, const std::string &expected)
    : invalid_shader_source(location, format("Parse error at '%s': expected %s", token, expected)) {}

parse_error::~parse_error() = default;

internal_error::internal_error(const std::string &message) : std::logic_error(message) {}

internal_error::~internal_error() = default;

}  // namespace Qel::GL::SL
