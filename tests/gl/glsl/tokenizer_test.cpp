/*
 * Tests the GLSL tokenizer by feeding it text under the name "x.glsl" and comparing what comes out
 * against tables of cases: tokens, error messages, line numbers and directive lines. The helper
 * tokens reads with parse_token until an empty token and turns each invalid_shader_source into an
 * entry starting with "!". Recorder connects to signal_preprocess and reads the rest of each
 * directive line through the same tokenizer. In every test, begin is called before any token is
 * read.
 */
#include "gl/glsl/except.h"
#include "gl/glsl/tokenizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace tokenizer_test {

namespace {

using Qel::GL::SL::Location;
using Qel::GL::SL::Tokenizer;

// Every token up to the end; an error ends the list with "!" and its message, and
// reading then goes on after it for as many tokens as follow.
std::vector<std::string> tokens(const std::string &text, int errors_allowed = 1) {
  Tokenizer tokenizer;
  tokenizer.begin(text, "x.glsl");
  std::vector<std::string> out;
  while (true) {
    try {
      // An empty token ends the input here. GivesEmptyTokensPastTheEnd shows the tokenizer keeps
      // returning empty tokens once the text is used up.
      const std::string &token = tokenizer.parse_token();
      if (token.empty())
        return out;
      out.push_back(token);
    } catch (const Qel::GL::SL::invalid_shader_source &e) {
      out.push_back(std::string("!") + e.what());
      // errors_allowed counts errors down. With 2, "0x1F" gives the numeric-literal error and then
      // "x1F", and the list ends at the end of the text, since no second error comes.
      if (--errors_allowed == 0)
        return out;
    }
  }
}

std::string invalid(int line, const char *character) {
  // Builds the exact entry tokens makes for an unconsumed character. For example, invalid(2, "#")
  // gives "!x.glsl:2: Syntax error near '#': Invalid character in source".
  return "!x.glsl:" + std::to_string(line) + ": Syntax error near '" + character + "': Invalid character in source";
}

// want holds tokens and "!" error entries in the order the tokens helper produces them.
struct TokenCase {
  const char *text;
  std::vector<std::string> want;
};

// Read on after one error, to show where reading resumes.
const TokenCase token_cases[] = {
  {"a/b", {"a", "/", "b"}},
  {"a//b", {"a"}},
  {"a/*x*/b", {"a", "b"}},
  {"a/**/b", {"a", "b"}},
  {"a/***/b", {"a", "b"}},
  {"x/", {"x"}},
  {"x/* never closed", {"x"}},
  {"a<<=b", {"a", "<<=", "b"}},
  {"a<<<b", {"a", "<<", "<", "b"}},
  {"a=-b", {"a", "=", "-", "b"}},
  {"a^^b||c&&d", {"a", "^^", "b", "||", "c", "&&", "d"}},
  {"i++--+=>>=!==", {"i", "++", "--", "+=", ">>=", "!=", "="}},
  {"f(a[1].b?c:d);{}~,", {"f", "(", "a", "[", "1", "]", ".", "b", "?", "c", ":", "d", ")", ";", "{", "}", "~", ","}},
  {"\"a\\\"b\"", {"\"a\\\"b\""}},
  {"\"a\nb\" c", {"\"a\nb\"", "c"}},
  {"\"open", {"\"open"}},
  {"_x1 y_2", {"_x1", "y_2"}},
  {"a\xc3\xa9", {"a", "\xc3", "\xa9"}},
  // Numeric literals.
  {"1 1. 1.5 3.f 1e5 2.5E-3f 7u 1.5u", {"1", "1.", "1.5", "3.f", "1e5", "2.5E-3f", "7u", "1.5u"}},
  {".5", {".", "5"}},
  {"1.2.3", {"1.2", ".", "3"}},
  {"0x1F", {"!x.glsl:1: Syntax error near '0': Garbage at end of numeric literal", "x1F"}},
  // GLSL would read a leading zero as octal; the compiler refuses it rather than giving
  // the digits another value.
  {"0 0u 0.5 00.5 01e2 0f", {"0", "0u", "0.5", "00.5", "01e2", "0f"}},
  {"010", {"!x.glsl:1: Syntax error near '010': Octal numeric literal not supported"}},
  {"a 007u", {"a", "!x.glsl:1: Syntax error near '007': Octal numeric literal not supported", "u"}},
  {"2uf", {"!x.glsl:1: Syntax error near '2u': Garbage at end of numeric literal", "f"}},
  {"1e", {"!x.glsl:1: Syntax error near '1e': Incomplete numeric literal"}},
  {"1e+", {"!x.glsl:1: Syntax error near '1e+': Incomplete numeric literal"}},
  {"1ex", {"!x.glsl:1: Syntax error near '1e': Incomplete numeric literal", "x"}},
  {"1e5u", {"!x.glsl:1: Syntax error near '1e5': Garbage at end of numeric literal", "u"}},
  // Invalid characters, a '#' after a token on its line among them: not consumed, so
  // reading on meets them again.
  {"x #version", {"x", invalid(1, "#"), invalid(1, "#")}},
  {"a $", {"a", invalid(1, "$"), invalid(1, "$")}},
  {"'", {invalid(1, "'"), invalid(1, "'")}},
  {"@", {invalid(1, "@"), invalid(1, "@")}},
  {"\\", {invalid(1, "\\"), invalid(1, "\\")}},
  {"`", {invalid(1, "`"), invalid(1, "`")}},
  {"/*\n*/ #x", {invalid(2, "#"), invalid(2, "#")}},
};

TEST(Tokenizer, CutsTextIntoTokens) {
  // Two errors are allowed per case. An invalid character is not consumed, so those cases end with
  // the same error twice rather than reading past it.
  for (const auto &c : token_cases)
    EXPECT_EQ(tokens(c.text, 2), c.want) << c.text;
}

struct LineCase {
  const char *text;
  // line is the value get_location reports after the last non-empty token.
  int line;
};

// The line of the last token.
const LineCase line_cases[] = {
  {"a\n\nb", 3},
  {"a/*\n*/b", 2},
  {"a// c\nb", 2},
  {"a\r\n\tb", 2},
  {"\"x\ny\"", 1},
  {"/*\n\n\n*/ b", 4},
};

TEST(Tokenizer, CountsLines) {
  for (const auto &c : line_cases) {
    Tokenizer tokenizer;
    std::string text = c.text;
    tokenizer.begin(text, "x.glsl");
    // Stays 0 if the text yields no token.
    int line = 0;
    for (std::string t = tokenizer.parse_token(); !t.empty(); t = tokenizer.parse_token())
      line = tokenizer.get_location().line;
    EXPECT_EQ(line, c.line) << c.text;
  }
}

// A tokenizer whose directive handler records each directive line's tokens.
struct Recorder {
  Tokenizer tokenizer;
  std::vector<std::vector<std::string>> directives;
  // Runs inside the handler after each directive line is recorded, so a test can act while the
  // tokenizer is still in the directive.
  std::function<void()> extra;

  Recorder() {
    tokenizer.signal_preprocess.connect([this] {
      std::vector<std::string> line;
      for (std::string t = tokenizer.parse_token(); !t.empty(); t = tokenizer.parse_token())
        line.push_back(t);
      directives.push_back(line);
      if (extra)
        extra();
    });
  }

  std::vector<std::string> run(const std::string &text) {
    // The text is stored in a member before begin, so what begin reads lives as long as the
    // Recorder.
    source = text;
    tokenizer.begin(source, "x.glsl");
    std::vector<std::string> out;
    for (std::string t = tokenizer.parse_token(); !t.empty(); t = tokenizer.parse_token())
      out.push_back(t);
    return out;
  }

  std::string source;
};

struct DirectiveCase {
  const char *text;
  std::vector<std::vector<std::string>> directives;
  std::vector<std::string> tokens;
};

// Each case lists the directive lines as the handler recorded them, without the '#' and starting
// with the directive name, followed by the ordinary tokens left for the caller.
const DirectiveCase directive_cases[] = {
  {"#version 460\nx", {{"version", "460"}}, {"x"}},
  {"\n\n#version 460\nx", {{"version", "460"}}, {"x"}},
  {"   #version 460\nx", {{"version", "460"}}, {"x"}},
  {"/* c */ #version 460\nx", {{"version", "460"}}, {"x"}},
  {"// c\n# version 460 /* c */ more\nx", {{"version", "460", "more"}}, {"x"}},
  {"#\nx", {{}}, {"x"}},
  {"#pragma a\n#pragma b", {{"pragma", "a"}, {"pragma", "b"}}, {}},
  {"a\n#line 3\nb", {{"line", "3"}}, {"a", "b"}},
};

TEST(Tokenizer, HandsDirectiveLinesToThePreprocessor) {
  for (const auto &c : directive_cases) {
    Recorder r;
    EXPECT_EQ(r.run(c.text), c.tokens) << c.text;
    EXPECT_EQ(r.directives, c.directives) << c.text;
  }
}

TEST(Tokenizer, KeepsTokensReadAheadOfADirective) {
  Recorder r;
  r.source = "a b\n#pragma x\nc";
  r.tokenizer.begin(r.source, "x.glsl");
  // The offset is zero-based, so 2 reaches c past the directive line. The handler therefore runs
  // during the peek, and exactly once, as the next check shows.
  EXPECT_EQ(r.tokenizer.peek_token(2), "c");
  EXPECT_EQ(r.directives.size(), 1u);
  // a and b, read ahead before the directive, are still returned in order afterwards.
  EXPECT_EQ(r.tokenizer.parse_token(), "a");
  EXPECT_EQ(r.tokenizer.parse_token(), "b");
  EXPECT_EQ(r.tokenizer.parse_token(), "c");
  EXPECT_EQ(r.tokenizer.get_location().line, 3);
}

TEST(Tokenizer, DropsWhatAHandlerLeavesOnTheLine) {
  Tokenizer tokenizer;
  tokenizer.signal_preprocess.connect([&] { tokenizer.peek_token(1); });
  std::string text = "#version 460 core\nx";
  tokenizer.begin(text, "x.glsl");
  EXPECT_EQ(tokenizer.parse_token(), "x");
  EXPECT_EQ(tokenizer.get_location().line, 2);
}

TEST(Tokenizer, ReadsOnInsideTheLineAfterAHandlerThrows) {
  Tokenizer tokenizer;
  tokenizer.signal_preprocess.connect([&] {
    // Consumes "define" and throws. The exception leaves parse_token, and the following calls
    // return X and 1 from the rest of the directive line as ordinary tokens.
    tokenizer.parse_token();
    throw Qel::GL::SL::invalid_shader_source(tokenizer.get_location(), "bad");
  });
  std::string text = "a\n#define X 1\nb";
  tokenizer.begin(text, "x.glsl");
  EXPECT_EQ(tokenizer.parse_token(), "a");
  EXPECT_THROW(tokenizer.parse_token(), Qel::GL::SL::invalid_shader_source);
  EXPECT_EQ(tokenizer.parse_token(), "X");
  EXPECT_EQ(tokenizer.parse_token(), "1");
  EXPECT_EQ(tokenizer.parse_token(), "b");
  EXPECT_EQ(tokenizer.get_location().line, 3);
}

// As in GLSL, the line after the directive has the number set; blank lines after it count.
TEST(Tokenizer, SetLocationNumbersTheLineAfterTheDirective) {
  struct Case {
    const char *source;
    int line_a;
  };
  const Case cases[] = {
      {"#line 10\na\nb", 10},
      {"#line 10\n\na\nb", 11},
      {"#line 10\n\n\na\nb", 12},
      {"#line 10\n// comment\n/* two\nlines */ a\nb", 12},
  };
  for (const Case &c : cases) {
    Recorder r;
    r.extra = [&] { r.tokenizer.set_location(Location{"other.glsl", 10}); };
    r.source = c.source;
    r.tokenizer.begin(r.source, "x.glsl");
    EXPECT_EQ(r.tokenizer.parse_token(), "a");
    EXPECT_EQ(r.tokenizer.get_location().name, "other.glsl");
    EXPECT_EQ(r.tokenizer.get_location().line, c.line_a) << c.source;
    EXPECT_EQ(r.tokenizer.parse_token(), "b");
    EXPECT_EQ(r.tokenizer.get_location().line, c.line_a + 1) << c.source;
  }
}

TEST(Tokenizer, GivesEmptyTokensPastTheEnd) {
  Tokenizer tokenizer;
  std::string text = "a b";
  tokenizer.begin(text, "x.glsl");
  // Peeking past the last token gives an empty token at any distance, and it does not stop a later
  // peek from returning b.
  EXPECT_EQ(tokenizer.peek_token(3), "");
  EXPECT_EQ(tokenizer.peek_token(5), "");
  EXPECT_EQ(tokenizer.peek_token(1), "b");
  EXPECT_EQ(tokenizer.parse_token(), "a");
  EXPECT_EQ(tokenizer.parse_token(), "b");
  EXPECT_EQ(tokenizer.parse_token(), "");
  EXPECT_EQ(tokenizer.parse_token(), "");
  // After reading past the end, the last token is empty rather than b.
  EXPECT_EQ(tokenizer.get_last_token(), "");
}

TEST(Tokenizer, ExpectNamesTheTokenMetAndTheOneWanted) {
  Tokenizer tokenizer;
  std::string text = "a\n\n\n\n\n\n}";
  tokenizer.begin(text, "a.glsl");
  EXPECT_NO_THROW(tokenizer.expect("a"));
  try {
    // The failed expect still consumes '}', so the second expect meets the end and reports ''.
    tokenizer.expect(";");
    FAIL();
  } catch (const Qel::GL::SL::parse_error &e) {
    EXPECT_STREQ(e.what(), "a.glsl:7: Parse error at '}': expected ';'");
  }
  try {
    tokenizer.expect(";");
    FAIL();
  } catch (const Qel::GL::SL::parse_error &e) {
    EXPECT_STREQ(e.what(), "a.glsl:7: Parse error at '': expected ';'");
  }
}

TEST(Tokenizer, MarksProgressOnEveryConsumedToken) {
  Tokenizer tokenizer;
  std::string text = "a b";
  tokenizer.begin(text, "x.glsl");
  // Nothing is consumed right after begin.
  EXPECT_FALSE(tokenizer.get_progress_mark());
  tokenizer.peek_token(1);
  // Peeking does not count as progress.
  EXPECT_FALSE(tokenizer.get_progress_mark());
  tokenizer.parse_token();
  EXPECT_TRUE(tokenizer.get_progress_mark());
  tokenizer.clear_progress_mark();
  EXPECT_FALSE(tokenizer.get_progress_mark());
  // Clearing the mark leaves the last consumed token as it was.
  EXPECT_EQ(tokenizer.get_last_token(), "a");
}

}  // namespace

}  // namespace tokenizer_test
}  // namespace
