/*
 * Tests the data-file text parser by feeding it literal texts through the helpers parse_text,
 * dump_all and parse_failure, then comparing strings. Each statement case expects the dump of the
 * whole statement tree, in which every argument carries a tag of its kind (i:1, f:2.5, s:"x",
 * b:true, e:FAST in the cases). Each failure case expects the rendered error: the source name
 * "x.tex", the line where reading stopped, the exception type and its detail. Further tests pin
 * the line recorded for nested statements, the nesting limit TextParser::max_depth, and the static
 * base64 decoder on its own.
 */
#include "datafile/text_parser.h"

#include "tests/datafile/datafile_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {
namespace text_parser_test {

using QelTest::dump_all;
using QelTest::parse_failure;
using QelTest::parse_text;

namespace {

// One input and its expected output: statement_cases compare it with the dump, failure_cases with
// the error string from parse_failure.
struct TextCase {
  const char *text;
  const char *want;  // the statement dumps
};

const TextCase statement_cases[] = {
    {"", ""},
    {"  \n\t// only a comment\n/* and another */\n", ""},
    {"foo;bar;", "foo; bar;"},
    {"foo/*c*/;", "foo;"},
    {"a 1 2.5 -3 0x10 017 .5 1e3;", "a i:1 f:2.5 i:-3 i:16 i:15 f:0.5 f:1000;"},
    {"a +7 -0 0 1. -.25 2.5e-1 1E+2 0x1f 0xAB 007 00;",
     "a i:7 i:0 i:0 f:1 f:-0.25 f:0.25 f:100 i:31 i:171 i:7 i:0;"},
    {"a \"x\";", "a s:\"x\";"},
    {"a \"\" \"tab\\there\" \"q\\\"uote\" \"\\x41\\101\";", "a s:\"\" s:\"tab\\x09here\" s:\"q\\x22uote\" s:\"AA\";"},
    {"a \"semi;colon {brace} /slash\";", "a s:\"semi;colon {brace} /slash\";"},
    {"a \"raw\nline\";", "a s:\"raw\\x0Aline\";"},
    {"a =SGk=;", "a s:\"Hi\";"},
    {"a ==;", "a s:\"\";"},
    // base64 "AAEC/w==" is the bytes 00 01 02 FF.
    {"data =AAEC/w==;", "data s:\"\\x00\\x01\\x02\\xFF\";"},
    {"a true false TRUE;", "a b:true b:false e:TRUE;"},
    {"mode FAST slow_2 a-b _x;", "mode e:FAST e:slow_2 e:a-b e:_x;"},
    {"\\2d 1;", "2d i:1;"},
    {"a \\true \\-x \\ ;", "a b:true e:-x e:;"},
    {"/*/ x;", "x;"},
    {"/**/x;/***/y;/* // */z;", "x; y; z;"},
    {"// c */ still comment\nx;", "x;"},
    {"a { b; c { d; }; };", "a { b; c { d; }; };"},
    {"a{b;}; c{};", "a { b; }; c;"},
    {"group \"a\" { count 2; /* a comment */ enabled true; };",
     "group s:\"a\" { count i:2; enabled b:true; };"},
    {"_; __x; __;", "_;"},
    {"a;  \n// trailing comment\n", "a;"},
};

}  // namespace

// The input is streamed after a failed check so the failing case can be told apart.
TEST(TextParser, ReadsStatementTrees) {
  for (const auto &c : statement_cases)
    EXPECT_EQ(dump_all(parse_text(c.text)), c.want) << c.text;
}

namespace {

const TextCase failure_cases[] = {
    {"foo/bar;", "x.tex:1: Qel::DataFile::parse_error (after '/')"},
    {"a 0X10;", "x.tex:1: Qel::DataFile::parse_error (after '0X')"},
    {"a 019;", "x.tex:1: Qel::DataFile::parse_error (after '019')"},
    {"a 08;", "x.tex:1: Qel::lexical_error (conversion of '08' to integer (base-8))"},
    {"a - 1;", "x.tex:1: Qel::DataFile::parse_error (after '- ')"},
    {"a 1e 5;", "x.tex:1: Qel::DataFile::parse_error (after '1e ')"},
    {"a 0e1;", "x.tex:1: Qel::DataFile::parse_error (after '0e')"},
    {"a 1x;", "x.tex:1: Qel::DataFile::parse_error (after '1x')"},
    {"a \"x\"y;", "x.tex:1: Qel::DataFile::parse_error (after '\"x\"y')"},
    {"a =SGk;", "x.tex:1: Qel::DataFile::parse_error (after '=SGk;')"},
    {"a =SG=k;", "x.tex:1: Qel::DataFile::parse_error (after '=SG=k')"},
    {"a \"\\q\";", "x.tex:1: std::invalid_argument (c_unescape)"},
    {"a #;", "x.tex:1: Qel::DataFile::parse_error (after '#')"},
    {"a \xC3\xA9;", "x.tex:1: Qel::DataFile::parse_error (after '\xC3')"},
    {"a { b; } c;", "x.tex:1: Qel::DataFile::syntax_error (at 'c')"},
    {"a } ;", "x.tex:1: Qel::DataFile::syntax_error (at '}')"},
    {"1 a;", "x.tex:1: Qel::DataFile::syntax_error (at '1')"},
    {"a { ; };", "x.tex:1: Qel::DataFile::syntax_error (at ';')"},
    {"a {} {};", "x.tex:1: Qel::DataFile::syntax_error (at '{')"},
    {"\"s\";", "x.tex:1: Qel::DataFile::syntax_error (at 's')"},
    // A file cut off in the middle of a statement is an error, never a shorter file.
    {"a 1", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a 1 ", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a;\nb", "x.tex:2: Qel::DataFile::syntax_error (at end of input)"},
    {"a {", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a {\n", "x.tex:2: Qel::DataFile::syntax_error (at end of input)"},
    {"a { b;", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a { b; }", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a { b { c; };", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a \"open", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a =SGk", "x.tex:1: Qel::DataFile::syntax_error (at end of input)"},
    {"a; /* open", "x.tex:1: Qel::DataFile::parse_error (at end of input)"},
    {"a; // no line feed", "x.tex:1: Qel::DataFile::parse_error (at end of input)"},
    {"a { /* open\n", "x.tex:2: Qel::DataFile::parse_error (at end of input)"},
    // The line is where the reader stood when it failed.
    {"a;\n\nb \"x\ny\" }", "x.tex:4: Qel::DataFile::syntax_error (at '}')"},
};

}  // namespace

TEST(TextParser, ReportsErrorsWithSourceAndLine) {
  for (const auto &c : failure_cases)
    EXPECT_EQ(parse_failure(c.text), c.want) << c.text;
}

TEST(TextParser, StatementLineIsTheLineOfItsKeyword) {
  auto statements = parse_text("\n\na\n 1 \"two\nlines\"\n { b;\n c\n { d; };\n };\ne;", "x.tex");
  ASSERT_EQ(statements.size(), 2u);
  const auto &a = statements[0];
  EXPECT_EQ(a.line, 3);
  ASSERT_EQ(a.sub.size(), 2u);
  EXPECT_EQ(a.sub.front().line, 6);
  EXPECT_EQ(a.sub.back().line, 7);
  EXPECT_EQ(a.sub.back().sub.front().line, 8);
  EXPECT_EQ(statements[1].line, 10);
  EXPECT_EQ(statements[1].get_location(), "x.tex:10");
  EXPECT_EQ(a.sub.front().source, "x.tex");
  EXPECT_FALSE(a.sub.front().control);
}

TEST(TextParser, NestingIsLimited) {
  // Builds depth nested blocks, each holding one a, with the innermost a ending in ; and each
  // block closed by };.
  auto nested = [](std::uint32_t depth) {
    std::string text = "a";
    for (std::uint32_t i = 0; i < depth; ++i)
      text += " { a";
    text += ";";
    for (std::uint32_t i = 0; i < depth; ++i)
      text += " };";
    return text;
  };
  auto statements = parse_text(nested(Qel::DataFile::TextParser::max_depth));
  ASSERT_EQ(statements.size(), 1u);
  std::uint32_t depth = 0;
  // Walks the first sub-statement down to the innermost a, which has none, counting one per block;
  // reaching 1000 shows that max_depth is 1000 and that this depth is still accepted.
  for (const auto *s = &statements[0]; !s->sub.empty(); s = &s->sub.front())
    ++depth;
  EXPECT_EQ(depth, 1000u);
  EXPECT_EQ(parse_failure(nested(1001)), "x.tex:1: Qel::DataFile::nesting_error (blocks nested deeper than 1000)");
  // Far deeper than any stack could recurse.
  EXPECT_EQ(parse_failure(std::string(1000000, '{').insert(0, "a")), "x.tex:1: Qel::DataFile::syntax_error (at '{')");
  // The run of bare braces fails at the second brace because a statement cannot start with one, so
  // nesting never grows. a{ repeated is well formed, so here the nesting check itself has to stop
  // the reader at block 1001, long before the input ends.
  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "a{";
  EXPECT_EQ(parse_failure(deep), "x.tex:1: Qel::DataFile::nesting_error (blocks nested deeper than 1000)");
}

// Padding and stray = are skipped wherever they stand, bits that do not fill a byte are dropped,
// and any character outside the alphabet throws. As a trace, +/+/ holds the six-bit values 62 63
// 62 63, that is 111110 111111 111110 111111, which regroup into the bytes FB FF BF.
TEST(TextParser, Base64MatchesStandardDecodingWithPaddingIgnored) {
  using Qel::DataFile::TextParser;
  // Pairs from Python's base64.b64encode.
  EXPECT_EQ(TextParser::base64_decode("SGVsbG8sIHdvcmxkIQ=="), "Hello, world!");
  // The explicit length 4 is needed because the literal starts with a zero byte, which would end a
  // plain C string at once.
  EXPECT_EQ(TextParser::base64_decode("AAEC/w=="), std::string("\x00\x01\x02\xff", 4));
  EXPECT_EQ(TextParser::base64_decode("+/+/"), "\xfb\xff\xbf");
  EXPECT_EQ(TextParser::base64_decode("=SGk="), "Hi");
  EXPECT_EQ(TextParser::base64_decode("S=G=k"), "Hi");
  EXPECT_EQ(TextParser::base64_decode(""), "");
  EXPECT_EQ(TextParser::base64_decode("S"), "");  // six bits make no byte
  try {
    TextParser::base64_decode("SG-k");
    FAIL() << "no error";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "TextParser::base64_decode");
  }
}

}  // namespace text_parser_test
}  // namespace
