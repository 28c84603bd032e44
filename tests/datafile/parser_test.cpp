/*
 * Tests the data file parser over in-memory documents, pulling statements one at a time through
 * parse(raw) and checking each one's dump, source, line and the parser's truth test. TextFile
 * holds the text and a parser over it, located() drains that parser into "location text" strings,
 * and failure() captures the message of one failing call. Raw mode hands control statements such
 * as "__end", "__bin" or an unknown "__x" back flagged "control". Plain mode acts on them or skips
 * them. After the first located error, every later call fails with "Parser::parse() !good". JSON
 * input is also covered, as is a zlib tail after "__z;", including a cut, a corrupt and a doubly
 * compressed tail.
 */
#include "datafile/parser.h"

#include "datafile/except.h"
#include "io/memory.h"
#include "tests/datafile/datafile_helpers.h"
#include "tests/io/python_zlib.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace parser_test {

using Qel::DataFile::data_error;
using Qel::DataFile::Parser;
using Qel::DataFile::Statement;
using QelTest::dump;
using QelTest::dump_all;
using QelTest::parse_failure;
using QelTest::parse_text;

namespace {

// A parser over its own copy of a document.
struct TextFile : QelTest::ParsedFile {
  // The name becomes the source in every location and error message, so the second line of a
  // default file reads "x.tex:2".
  explicit TextFile(std::string content, const std::string &name = "x.tex") : ParsedFile(std::move(content), name) {}
};

// Statements with their locations, read raw or not.
std::vector<std::string> located(Parser &parser, bool raw) {
  std::vector<std::string> out;
  // The loop runs while the truth test holds, so when the input ends after a line feed the last
  // entry is the invalid end statement, with an empty location and dumped as "<empty>".
  while (parser) {
    Statement statement = parser.parse(raw);
    out.push_back(statement.get_location() + " " + (statement.control ? "control " : "") + dump(statement));
  }
  return out;
}

// Only one statement is parsed, so a test reads the good statements before it asks for the
// failure.
std::string failure(Parser &parser, bool raw = false) {
  try {
    parser.parse(raw);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// Even in raw mode an empty input gives one invalid statement and leaves the parser false at once.
TEST(Parser, EmptyStreamEndsAtOnce) {
  TextFile file("");
  Statement statement = file.parser.parse(true);
  EXPECT_FALSE(statement.valid);
  EXPECT_FALSE(file.parser);
}

TEST(Parser, TruthTestFollowsTheInput) {
  TextFile file("a;\n");
  EXPECT_TRUE(file.parser);
  EXPECT_EQ(dump(file.parser.parse()), "a");
  EXPECT_TRUE(file.parser);  // the line feed is still unread
  EXPECT_FALSE(file.parser.parse().valid);
  EXPECT_FALSE(file.parser);
  EXPECT_FALSE(file.parser.parse().valid);  // asking again at the end is harmless
}

TEST(Parser, EndStopsReading) {
  const std::string text = "a;\n__end;\nthis is never read {";
  TextFile plain(text);
  EXPECT_EQ(dump(plain.parser.parse(false)), "a");
  // Plain mode reports "__end" as the end, and the text after it is never tokenized, so its open
  // "{" raises no syntax error.
  EXPECT_FALSE(plain.parser.parse(false).valid);
  EXPECT_FALSE(plain.parser);
  // At the end of input a parser can be asked again harmlessly, but once "__end" has stopped it,
  // the next call throws.
  EXPECT_EQ(failure(plain.parser), "Parser::parse() !good");

  TextFile raw(text);
  // Raw mode returns "__end" as a control statement on its own line, and that too stops the
  // parser.
  EXPECT_EQ(located(raw.parser, true), (std::vector<std::string>{"x.tex:1 a", "x.tex:2 control __end"}));
  EXPECT_EQ(failure(raw.parser, true), "Parser::parse() !good");
}

TEST(Parser, SourceNamesAPartOfTheFile) {
  TextFile file("a;\n__src \"part\";\nb { c; };\n__src \"\";\nd;\n", "a.mesh");
  EXPECT_EQ(located(file.parser, false), (std::vector<std::string>{"a.mesh:1 a", "a.mesh[part]:3 b { c; }", "a.mesh:5 d",
                                                              " <empty>"}));
  TextFile again("__src \"p\";\nb { c; };\n", "a.mesh");
  Statement b = again.parser.parse();
  // Sub-statements carry the renamed source too, and get_source reports the current one.
  EXPECT_EQ(b.sub.front().source, "a.mesh[p]");
  EXPECT_EQ(again.parser.get_source(), "a.mesh[p]");
}

TEST(Parser, SourceWithoutAStringIsATypeMismatch) {
  TextFile number("__src 5;\na;", "a.mesh");
  std::string message = failure(number.parser);
  // rfind(…, 0) == 0 tests for a prefix. A number argument fails as a type_mismatch located at the
  // "__src" line.
  EXPECT_EQ(message.rfind("a.mesh:1: Qel::type_mismatch (expected: std::", 0), 0u) << message;
  EXPECT_NE(message.find("\nactual: long)"), std::string::npos) << message;
  EXPECT_FALSE(number.parser);
  EXPECT_EQ(failure(number.parser), "Parser::parse() !good");

  TextFile none("__src;", "a.mesh");
  // With no argument at all, the actual type is reported as void.
  EXPECT_NE(failure(none.parser).find("\nactual: void)"), std::string::npos);
}

TEST(Parser, UnknownControlStatementsAreSkippedOrFlagged) {
  const std::string text = "__x 1 { a; };\n__;\n_;\na { __src \"p\"; };\n";
  TextFile plain(text);
  // Plain mode skips "__x" together with its block, and also "__". A single underscore is an
  // ordinary keyword.
  EXPECT_EQ(located(plain.parser, false),
            (std::vector<std::string>{"x.tex:3 _", "x.tex:4 a { __src s:\"p\"; }", " <empty>"}));
  TextFile raw(text);
  EXPECT_EQ(located(raw.parser, true),
            (std::vector<std::string>{"x.tex:1 control __x i:1 { a; }", "x.tex:2 control __", "x.tex:3 _",
                                      "x.tex:4 a { __src s:\"p\"; }", " <empty>"}));
  // A "__src" inside a block is an ordinary sub-statement: the source stays.
  EXPECT_EQ(parse_text(text).back().sub.front().control, false);
}

TEST(Parser, FailuresAreLocatedAndFinal) {
  TextFile file("a;\nb 1 }\nc;");
  EXPECT_EQ(dump(file.parser.parse()), "a");
  EXPECT_EQ(failure(file.parser), "x.tex:2: Qel::DataFile::syntax_error (at '}')");
  EXPECT_FALSE(file.parser);
  EXPECT_EQ(failure(file.parser), "Parser::parse() !good");
  try {
    TextFile again("\n\nfoo/bar;");
    again.parser.parse();
    FAIL() << "no error";
  } catch (const data_error &e) {
    EXPECT_EQ(e.get_source(), "x.tex");
    EXPECT_EQ(e.get_line(), 3);
  }
}

// The other syntaxes: JSON chosen by the first byte, binary by "__bin" after the line
// feeds that end its line.
TEST(Parser, OtherSyntaxesAreChosenByTheFirstByteOrBin) {
  // A document opening with "{" or "[" is read as JSON. Here one key with an integer becomes one
  // statement.
  EXPECT_EQ(dump_all(parse_text("{\"a\": 1}")), "a i:1;");
  EXPECT_EQ(dump_all(parse_text("[]")), "");
  // With a space first, the text syntax is chosen, and it cannot open with "{".
  EXPECT_EQ(parse_failure(" {}"), "x.tex:1: Qel::DataFile::syntax_error (at '{')");
  TextFile binary("a;\n__bin;\n\n\n");
  EXPECT_EQ(located(binary.parser, true), (std::vector<std::string>{"x.tex:1 a", "x.tex:2 control __bin"}));
  EXPECT_FALSE(binary.parser);  // the three line feeds were consumed
}

namespace {

// Compresses what follows "__z;" and one separating byte, as a tool writing such files would.
std::string compress_tail(const std::string &text) {
  // Adding 5 skips "__z;" and the byte after it. For "a;\n__z;\nc;" the cut is at 8, keeping
  // "a;\n__z;\n" plain. The text must contain "__z;".
  std::size_t cut = text.find("__z;") + 5;
  return text.substr(0, cut) + QelTest::python_compress(text.substr(cut));
}

const std::string compressible =
    "a 1;\n"
    "__z;\n"
    "b \"x\" {\n"
    "  c 2.5;\n"
    "};\n"
    "__src \"inner\";\n"
    "\n"
    "d =SGk=;\n"
    "__end;\n"
    "e;\n";

}  // namespace

TEST(Parser, CompressedTailReadsLikeThePlainFile) {
  // The plain file has a control statement that nothing acts on in place of "__z".
  std::string plain_text = compressible;
  plain_text.replace(plain_text.find("__z;"), 4, "__Z;");
  const std::string compressed_text = compress_tail(compressible);
  for (bool raw : {false, true}) {
    TextFile plain(plain_text);
    TextFile compressed(compressed_text);
    std::vector<std::string> want = located(plain.parser, raw);
    // Raw lists show the control keyword, so "__Z" is renamed back to make both lists comparable.
    for (std::string &line : want)
      if (line.ends_with(" __Z"))
        line.replace(line.size() - 3, 3, "__z");
    // Raw gives a, the "__z", b, the "__src", d and the "__end". Plain gives a, b, d and the final
    // empty statement.
    EXPECT_EQ(want.size(), raw ? 6u : 4u);
    EXPECT_EQ(located(compressed.parser, raw), want);
  }
  TextFile compressed(compressed_text);
  EXPECT_EQ(located(compressed.parser, false),
            (std::vector<std::string>{"x.tex:1 a i:1", "x.tex:3 b s:\"x\" { c f:2.5; }", "x.tex[inner]:8 d s:\"Hi\"",
                                      " <empty>"}));
}

TEST(Parser, CompressedTailMustBeWhole) {
  std::string text = compress_tail("a;\nb;\n__z;\nc;\nd 1234567890 {};\n");
  // Without the checksum every byte inflates, but the stream never reaches its end.
  EXPECT_EQ(parse_failure(text.substr(0, text.size() - 4)),
            "x.tex:6: Qel::IO::zlib_error (inflate: compressed data ends early)");
  std::string corrupt = text;
  corrupt[text.find("__z;") + 6] = 0x00;  // the header's second byte
  EXPECT_EQ(parse_failure(corrupt), "x.tex:4: Qel::IO::zlib_error (inflate: data error)");
}

TEST(Parser, SecondCompressionIsRefused) {
  // The outer stream holds "c;\n__z;\n" followed by another compressed stream of "d;\n".
  std::string text = "a;\n__z;\n" + QelTest::python_bytes("zlib.compress(b'c;\\n__z;\\n' + zlib.compress(data))", "d;\n");
  TextFile file(text);
  EXPECT_EQ(dump(file.parser.parse()), "a");
  EXPECT_EQ(dump(file.parser.parse()), "c");
  EXPECT_EQ(failure(file.parser), "x.tex:4: __z: the input is already compressed");
  EXPECT_FALSE(file.parser);
}

}  // namespace parser_test
}  // namespace
