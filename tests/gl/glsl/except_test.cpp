/*
 * Checks the compiler's source errors: each puts "file:line: " before its message, parse_error and
 * syntax_error add their fixed wording around the offending text and the expectation, and a
 * formatted message fills %s from a const char * or a std::string. parse_error and syntax_error
 * are caught as invalid_shader_source, which is a std::runtime_error, while internal_error is a
 * std::logic_error whose text is the message alone.
 */
#include "gl/glsl/except.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace except_test {

namespace {

using namespace Qel::GL::SL;

TEST(ShaderSourceErrors, PutTheLocationBeforeTheMessage) {
  const Location a{"a.glsl", 7};
  struct Case {
    std::string what;
    const char *want;
  };
  // The Location {"a.glsl", 7} gives the prefix "a.glsl:7: " in each row; a braced Location works
  // as well, as the "<builtin>" row shows.
  const Case cases[] = {
      {parse_error(a, "}", "';'").what(), "a.glsl:7: Parse error at '}': expected ';'"},
      {parse_error(a, "foo", "end of line").what(), "a.glsl:7: Parse error at 'foo': expected end of line"},
      {syntax_error({"<builtin>", 12}, "@", "invalid character").what(),
       "<builtin>:12: Syntax error near '@': invalid character"},
      {invalid_shader_source(a, "Unknown stage").what(), "a.glsl:7: Unknown stage"},
      {invalid_shader_source(a, "Unknown type '%s'", std::string("vec5")).what(), "a.glsl:7: Unknown type 'vec5'"},
      {invalid_shader_source(a, "Unknown directive '%s'", "pragmo").what(), "a.glsl:7: Unknown directive 'pragmo'"},
      // A text taken whole is not formatted again.
      {invalid_shader_source("a.glsl:1: 100% wrong\nb.glsl:2: x").what(), "a.glsl:1: 100% wrong\nb.glsl:2: x"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.what, c.want);
}

TEST(ShaderSourceErrors, AreCaughtAsInvalidShaderSource) {
  const Location a{"a.glsl", 3};
  EXPECT_THROW(throw parse_error(a, "}", "';'"), invalid_shader_source);
  EXPECT_THROW(throw syntax_error(a, "@", "invalid character"), invalid_shader_source);
  EXPECT_THROW(throw invalid_shader_source(a, "x"), std::runtime_error);
}

// The offending text "%d" appears exactly as given, so it is never read as a format.
TEST(ShaderSourceErrors, KeepPercentSignsOfTheOffendingText) {
  EXPECT_STREQ(parse_error({"a.glsl", 2}, "%d", "';'").what(), "a.glsl:2: Parse error at '%d': expected ';'");
}

}  // namespace

namespace {

TEST(InternalError, IsALogicErrorWithItsMessage) {
  try {
    throw Qel::GL::SL::internal_error("resolve step did not converge in stage vertex");
  } catch (const std::logic_error &error) {
    EXPECT_STREQ(error.what(), "resolve step did not converge in stage vertex");
  }
}

}  // namespace

}  // namespace except_test
}  // namespace
