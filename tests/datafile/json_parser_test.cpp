#include "datafile/json_parser.h"

#include "datafile/except.h"
#include "datafile/parser.h"
#include "datafile/text_parser.h"
#include "io/memory.h"
#include "tests/core/heap_probe.h"
#include "tests/datafile/datafile_helpers.h"
#include "tests/support/project_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace {
namespace json_parser_test {

using Qel::DataFile::Parser;
using Qel::DataFile::Statement;
using QelTest::dump;
using QelTest::dump_all;
using QelTest::parse_failure;
using QelTest::parse_text;

namespace {

// A parser over its own copy of a document.
struct JsonFile : QelTest::ParsedFile {
  explicit JsonFile(std::string content, const std::string &name = "x.json") : ParsedFile(std::move(content), name) {}
};

std::string parse_json(const std::string &text) { return dump_all(parse_text(text, "x.json")); }
std::string json_failure(const std::string &text) { return parse_failure(text, "x.json"); }

struct MappingCase {
  const char *json;
  const char *want;  // dump_all of the statements
};

const MappingCase mapping_cases[] = {
    {R"([1, 2.5, "x", true, null])", R"([] i:1; [] f:2.5; [] s:"x"; [] b:true; [] e:null;)"},
    {R"({"a": [[1], []]})", "a { a[] { a[][] i:1; }; a[]; };"},
    {R"({"size": [64, 32], "name": "a", "group": {"count": 2}})",
     R"(size { size[] i:64; size[] i:32; }; name s:"a"; group { count i:2; };)"},
    {"[]", ""},
    {"{}", ""},
    {"{\n} \n\n", ""},
    {R"({"e": {}, "f": [], "g": [{}]})", "e; f; g { g[]; };"},
    {R"([[[true]], {"k": false}])", "[] { [][] { [][][] b:true; }; }; [] { k b:false; };"},
    // Numbers beyond standard JSON; 010 has the octal base (8), 1. and -.5e+1 are floats.
    {R"({"k": 010, "p": +1, "d": .5, "m": -.5e+1, "t": 1., "z": -0, "e": 1E2})",
     "k i:8; p i:1; d f:0.5; m f:-5; t f:1; z i:0; e f:100;"},
    {R"([9223372036854775807, -9223372036854775807])", "[] i:9223372036854775807; [] i:-9223372036854775807;"},
    // Names are runs of letters; only true and false are booleans.
    {R"([NaN, TRUE, nil])", "[] e:NaN; [] e:TRUE; [] e:nil;"},
    // Escapes: \u00e9 is U+00E9, C3 A9 in UTF-8; U+1F600 is F0 9F 98 80 and its surrogate
    // pair D83D DE00 (UTF-16 of U+1F600 by hand: 0xF600 = 0b1111011000000000 -> D83D, DE00).
    {R"(["\u00e9", "\u00E9", "\ud83d\ude00", "\"\/\\\b\f\n\r\t", "é", "😀"])",
     R"([] s:"\xC3\xA9"; [] s:"\xC3\xA9"; [] s:"\xF0\x9F\x98\x80"; [] s:"\x22/\x5C\x08\x0C\x0A\x0D\x09"; )"
     R"([] s:"\xC3\xA9"; [] s:"\xF0\x9F\x98\x80";)"},
    {R"(["\u0000", "a\u0041\u20ac"])", R"([] s:"\x00"; [] s:"aA\xE2\x82\xAC";)"},
    // Strings may hold raw line feeds; keys may be any string, the empty one too.
    {"{\"\": 1, \"a b\": \"x\ny\"}", R"( i:1; a b s:"x\x0Ay";)"},
    // "__" keys are control statements at the top level only.
    {R"({"a": {"__end": 0, "__src": "p"}, "b": ["__x"]})", R"(a { __end i:0; __src s:"p"; }; b { b[] s:"__x"; };)"},
    {R"({"a": 1, "__end": 0, "b": 2})", "a i:1;"},
    {R"({"__x": 1, "a": 2})", "a i:2;"},
    // Tokens longer than the run in which their bytes gather.
    {R"(["abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\u00e9abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij, 0.500000000000000000000000000000000000000000000000000000000000000000000])", R"([] s:"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\xC3\xA9abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij"; [] e:abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij; [] f:0.5;)"},
};

TEST(JsonParser, MapsDocumentsOntoStatements) {
  for (const auto &c : mapping_cases)
    EXPECT_EQ(parse_json(c.json), c.want) << c.json;
}

struct FailureCase {
  const char *json;
  const char *want;  // the data_error's message
};

const FailureCase failure_cases[] = {
    // Grammar: the message names the offending token.
    {R"({"a": 1 "b": 2})", "x.json:1: Qel::DataFile::syntax_error (at 'b')"},
    {"[1,]", "x.json:1: Qel::DataFile::syntax_error (at ']')"},
    {R"({"a": 1,})", "x.json:1: Qel::DataFile::syntax_error (at '}')"},
    {R"({"a": [1,]})", "x.json:1: Qel::DataFile::syntax_error (at ']')"},
    {R"({"a": {"b": 1,}})", "x.json:1: Qel::DataFile::syntax_error (at '}')"},
    {"{1: 2}", "x.json:1: Qel::DataFile::syntax_error (at '1')"},
    {R"({"a" 1})", "x.json:1: Qel::DataFile::syntax_error (at '1')"},
    {R"({"a": })", "x.json:1: Qel::DataFile::syntax_error (at '}')"},
    {R"({"a": :})", "x.json:1: Qel::DataFile::syntax_error (at ':')"},
    {"[1 2]", "x.json:1: Qel::DataFile::syntax_error (at '2')"},
    {"[1}", "x.json:1: Qel::DataFile::syntax_error (at '}')"},
    {R"({"a": [1}})", "x.json:1: Qel::DataFile::syntax_error (at '}')"},
    {"[,]", "x.json:1: Qel::DataFile::syntax_error (at ',')"},
    // Tokens: the message holds the token's bytes up to the offending one.
    {R"({"k": 1e})", "x.json:1: Qel::DataFile::parse_error (after '1e}')"},
    {"[0x10]", "x.json:1: Qel::DataFile::parse_error (after '0x')"},
    {"[- 1]", "x.json:1: Qel::DataFile::parse_error (after '- ')"},
    {"[a1]", "x.json:1: Qel::DataFile::parse_error (after 'a1')"},
    {R"(["x"y])", "x.json:1: Qel::DataFile::parse_error (after '\"x\"y')"},
    {"[#]", "x.json:1: Qel::DataFile::parse_error (after '#')"},
    {"[_a]", "x.json:1: Qel::DataFile::parse_error (after '_')"},
    {"[1234567890123456789012345678901234567890123456789012345678901234567890x]", "x.json:1: Qel::DataFile::parse_error (after '1234567890123456789012345678901234567890123456789012345678901234567890x')"},
    {"[\"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", "x.json:1: Qel::DataFile::parse_error (after '\"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij')"},
    // Escapes and UTF-8.
    {R"(["\q"])", "x.json:1: std::invalid_argument (JsonParser::unescape)"},
    {R"(["\u12"])", "x.json:1: std::invalid_argument (JsonParser::unescape)"},
    {R"(["\u12G4"])", "x.json:1: std::invalid_argument (JsonParser::unescape)"},
    {"[\"\\\xC3\xA9\"]", "x.json:1: std::invalid_argument (JsonParser::unescape)"},
    {R"(["\ud800"])", "x.json:1: Qel::StringCodec::invalid_character (U+D800 (UTF-8))"},
    {R"(["\ud800x"])", "x.json:1: Qel::StringCodec::invalid_character (U+D800 (UTF-8))"},
    {R"(["\udc00\ud800"])", "x.json:1: Qel::StringCodec::invalid_character (U+DC00 (UTF-8))"},
    {R"(["\ud800\u0041"])", "x.json:1: Qel::StringCodec::invalid_character (U+D800 (UTF-8))"},
    // Cut off by the end of the input: never a shorter document.
    {R"(["abc)", "x.json:1: Qel::DataFile::parse_error (after '\"abc')"},
    {"[\"ab\\", "x.json:1: Qel::DataFile::parse_error (after '\"ab\\')"},
    {"[1", "x.json:1: Qel::DataFile::parse_error (after '1')"},
    {"[tru", "x.json:1: Qel::DataFile::parse_error (after 'tru')"},
    {"[1,", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {"[1 ", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {"[", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {R"({"a")", "x.json:1: Qel::DataFile::parse_error (after '\"a\"')"},
    {R"({"a" )", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {R"({"a": )", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {R"({"a": [1, )", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    {R"({"a": {"b": 1 )", "x.json:1: Qel::DataFile::syntax_error (at end of input)"},
    // Nothing but whitespace after the document.
    {"[1] x ", "x.json:1: Qel::DataFile::syntax_error (at 'x')"},
    {"[1] x", "x.json:1: Qel::DataFile::parse_error (after 'x')"},
    {"{}{}", "x.json:1: Qel::DataFile::syntax_error (at '{')"},
    {"[]\n]", "x.json:2: Qel::DataFile::syntax_error (at ']')"},
};

TEST(JsonParser, ReportsErrorsAtTheOffendingToken) {
  for (const auto &c : failure_cases)
    EXPECT_EQ(json_failure(c.json), c.want) << c.json;
}

TEST(JsonParser, LeadingZeroMeansOctal) {
  // 08 is an octal literal with a digit 8: the token is read, its conversion fails.
  EXPECT_THAT(json_failure("[08]"), testing::StartsWith("x.json:1: Qel::lexical_error (conversion of '08' to "));
  EXPECT_EQ(parse_json("[017, -010, 0]"), "[] i:15; [] i:-8; [] i:0;");
}

TEST(JsonParser, ReportsTheLineOfTheError) {
  EXPECT_EQ(json_failure("{\n\"a\": 1,\n\n\"b\" 2}"), "x.json:4: Qel::DataFile::syntax_error (at '2')");
}

// Locations of the statements read, with the control flag.
std::vector<std::string> located(Parser &parser, bool raw) {
  std::vector<std::string> out;
  while (parser) {
    Statement statement = parser.parse(raw);
    std::string text = statement.get_location() + " " + (statement.control ? "control " : "") + dump(statement);
    for (const Statement &sub : statement.sub)
      text += " | " + sub.get_location();
    out.push_back(text);
  }
  return out;
}

TEST(JsonParser, StatementLinesAreThoseOfTheirFirstToken) {
  JsonFile file(
      "{\n"
      "  \"a\":\n"
      "    1,\n"
      "  \"b\": [\n"
      "    2,\n"
      "\n"
      "    {\"c\": \"x\ny\"}, \"line\n6\"\n"
      "  ]\n"
      "}\n");
  EXPECT_EQ(located(file.parser, false),
            (std::vector<std::string>{"x.json:2 a i:1",
                                      R"(x.json:4 b { b[] i:2; b[] { c s:"x\x0Ay"; }; b[] s:"line\x0A6"; } | x.json:5 | x.json:7 | x.json:8)",
                                      " <empty>"}));
  EXPECT_EQ(json_failure("[1,\n\n 2 3]"), "x.json:3: Qel::DataFile::syntax_error (at '3')");
}

TEST(JsonParser, TopLevelControlStatementsAreActedOn) {
  JsonFile file(R"({"a": 1, "__src": "part", "b": {"__src": "inner"}, "__src": "", "c": 3})");
  EXPECT_EQ(located(file.parser, true),
            (std::vector<std::string>{"x.json:1 a i:1", R"(x.json:1 control __src s:"part")",
                                      R"(x.json[part]:1 b { __src s:"inner"; } | x.json[part]:1)",
                                      R"(x.json[part]:1 control __src s:"")", "x.json:1 c i:3", " <empty>"}));
  EXPECT_FALSE(file.parser);

  JsonFile end("[1,\n{\"__end\": 0}, 2]");
  EXPECT_EQ(located(end.parser, false), (std::vector<std::string>{"x.json:1 [] i:1", "x.json:2 [] { __end i:0; } | x.json:2", "x.json:2 [] i:2", " <empty>"}));

  JsonFile stop("{\"a\": 1,\n\"__end\": 0, \"b\": 2}");
  EXPECT_EQ(located(stop.parser, false), (std::vector<std::string>{"x.json:1 a i:1", " <empty>"}));
  EXPECT_THROW(stop.parser.parse(), std::logic_error);
}

TEST(JsonParser, ReachesTheEndOfTheInputAfterTheDocument) {
  JsonFile file("[1]  \n\t\n");
  EXPECT_TRUE(file.parser);
  EXPECT_EQ(dump(file.parser.parse()), "[] i:1");
  EXPECT_EQ(dump(file.parser.parse()), "<empty>");
  EXPECT_FALSE(file.parser);  // a loader reading while the parser is true stops here
}

// Nesting is limited like blocks in the text syntax: 1000 levels below a top-level
// statement are read, one more is refused.
TEST(JsonParser, LimitsTheNesting) {
  const std::size_t limit = Qel::DataFile::TextParser::max_depth;
  auto nested = [](std::size_t levels) {
    return "{\"a\": " + std::string(levels + 1, '[') + std::string(levels + 1, ']') + "}";
  };
  std::vector<Statement> statements = parse_text(nested(limit), "x.json");
  ASSERT_EQ(statements.size(), 1u);
  const Statement *deepest = &statements.front();
  for (std::size_t level = 0; level < limit; ++level) {
    ASSERT_EQ(deepest->sub.size(), 1u) << level;
    deepest = &deepest->sub.front();
  }
  std::string keyword = "a";
  for (std::size_t level = 0; level < limit; ++level)
    keyword += "[]";
  EXPECT_EQ(deepest->keyword, keyword);
  EXPECT_TRUE(deepest->sub.empty());

  EXPECT_EQ(json_failure(nested(limit + 1)),
            "x.json:1: Qel::DataFile::nesting_error (arrays and objects nested deeper than 1000)");
  // Far deeper than the stack would take, in objects too.
  std::string objects;
  for (int i = 0; i < 100000; ++i)
    objects += "{\"k\": ";
  EXPECT_EQ(json_failure(objects), "x.json:1: Qel::DataFile::nesting_error (arrays and objects nested deeper than 1000)");
}

// A document 999 levels deep with 20000 numbers at the bottom, read once as JSON and once
// as text of the same statement tree: the heap the statements hold stays within a small
// multiple of the text form's, however long the deep keywords grow.
TEST(JsonParser, DeepAndWideDocumentsTakeNoMoreMemoryThanText) {
  if (!QelTest::heap_probe_available())
    GTEST_SKIP() << "needs the sanitizer's heap counter";
  const std::size_t depth = 999, width = 20000;
  std::string json = "{\"a\": " + std::string(depth, '[');
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += "a {";
  for (std::size_t i = 0; i < width; ++i) {
    json += i ? ",1" : "1";
    text += "a 1;";
  }
  json += std::string(depth, ']') + "}";
  for (std::size_t i = 0; i < depth; ++i)
    text += "};";

  auto held = [](const std::string &document, const std::string &name) {
    std::size_t before = QelTest::live_heap_bytes();
    std::vector<Statement> statements = parse_text(document, name);
    return QelTest::live_heap_bytes() - before;
  };
  std::size_t as_json = held(json, "m.json"), as_text = held(text, "m.tex");
  std::printf("statements held: JSON %zu bytes, text %zu bytes\n", as_json, as_text);
  EXPECT_LT(as_json, 2 * as_text);
}

// Random documents from Python's json module against a Python rendering of the mapping
// (tests/datafile/json_reference.py), in the dump format of the helpers.
TEST(JsonParser, MatchesThePythonReferenceOnRandomDocuments) {
  char out_name[] = "/tmp/qel-json-XXXXXX";
  int fd = mkstemp(out_name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string command =
      std::string("python3 ") + QelTest::source_dir() + "/tests/datafile/json_reference.py 1000 > " + out_name;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream file(out_name, std::ios::binary);
  std::size_t count = 0;
  std::string size;
  while (std::getline(file, size)) {
    std::string json(std::stoul(size), '\0');
    file.read(json.data(), static_cast<std::streamsize>(json.size()));
    std::getline(file, size);
    std::string want(std::stoul(size), '\0');
    file.read(want.data(), static_cast<std::streamsize>(want.size()));
    EXPECT_EQ(parse_json(json), want) << json;
    ++count;
  }
  std::remove(out_name);
  EXPECT_EQ(count, 1000u);
}

}  // namespace

}  // namespace json_parser_test
}  // namespace
