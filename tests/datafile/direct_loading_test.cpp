/*
 * Tests direct loading of binary data files. A loader peeks at the next keyword definition at a
 * block level and lets an action read that statement, instead of first building whole Statement
 * trees. BinaryWriter first pools keyword definitions (id, name, signature) and strings. It then
 * writes each statement as its keyword id, its arguments and its count of sub-statements.
 * peek_keyword and load_directly take a level that must match the open block. An action's then
 * callback runs inside that block at level 1. Later tests require text and binary forms of the
 * same content to log alike, and check failures, nesting depth and control statements.
 */
#include "datafile/binary_parser.h"
#include "datafile/except.h"
#include "datafile/loader.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
namespace direct_loading_test {

using namespace Qel::DataFile;
using QelTest::BinaryWriter;
using QelTest::failure;
using QelTest::record;
using QelTest::RecordingLoader;

namespace {

// Top level: A (keyword 1, with the sub-statements C 1 and C 2) and B (keyword 2).
std::string two_level_file() {
  BinaryWriter w;
  w.kwd(1, "A", "").kwd(2, "B", "").kwd(3, "C", "i");
  // A has no arguments and a sub-statement count of 2; each C then carries its integer argument
  // and a count of 0.
  w.varint(1).varint(2);
  w.varint(3).varint(1).varint(0);
  w.varint(3).varint(2).varint(0);
  w.varint(2).varint(0);
  return w.bytes;
}

// Members initialise in declaration order, and stream points into bytes while parser reads stream,
// so this order is required.
struct DirectFixture : ::testing::Test {
  std::string bytes = two_level_file();
  Qel::IO::Memory stream{bytes.data(), bytes.size()};
  Parser parser{stream, "x.bin"};
  std::vector<std::string> log;
  RecordingLoader loader{log};
  // The file starts as text: "__bin" switches the parser to the binary syntax.
  void SetUp() override { ASSERT_EQ(parser.parse(true).keyword, "__bin"); }
};

// An action without then never reads A's block, so load_directly must skip C 1 and C 2 itself for
// B to come next. Peeking twice returns the same pointer, so a peek consumes nothing. After B,
// peek gives nullptr and load_directly returns false.
TEST_F(DirectFixture, UnloadedSubStatementsAreSkipped) {
  const KeywordDefinition *a = parser.peek_keyword(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->keyword, "A");
  EXPECT_EQ(parser.peek_keyword(0), a);
  QelTest::RecordAction action("", "A");
  EXPECT_TRUE(parser.load_directly(0, loader, action));
  const KeywordDefinition *b = parser.peek_keyword(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->keyword, "B");
  EXPECT_TRUE(parser.load_directly(0, loader, action));
  EXPECT_EQ(parser.peek_keyword(0), nullptr);
  EXPECT_FALSE(parser.load_directly(0, loader, action));
}

// The log shows A() before C(1), so the record action logs its arguments before calling then.
// Level 3 lies two levels past the open block and is refused.
TEST_F(DirectFixture, ActionsLoadTheirSubStatementsOneLevelDown) {
  QelTest::RecordAction c_action("i", "C");
  QelTest::RecordAction a_action("", "A");
  a_action.then = [&](RecordingLoader &l) {
    EXPECT_EQ(parser.peek_keyword(1)->keyword, "C");
    EXPECT_EQ(parser.peek_keyword(1)->keyword, "C");
    EXPECT_TRUE(parser.load_directly(1, l, c_action));
    EXPECT_EQ(parser.peek_keyword(1)->keyword, "C");
    EXPECT_TRUE(parser.load_directly(1, l, c_action));
    EXPECT_EQ(parser.peek_keyword(1), nullptr);
    EXPECT_EQ(failure([&] { parser.peek_keyword(3); }), "bad level");
  };
  EXPECT_TRUE(parser.load_directly(0, loader, a_action));
  EXPECT_EQ(parser.peek_keyword(0)->keyword, "B");
  EXPECT_EQ(log, (std::vector<std::string>{"A()", "C(1)", "C(2)"}));
}

// A level below the open block is refused, both at the top (1) and inside A (2). Inside A, parse()
// reads a whole level-1 statement. Once both C statements are parsed, B is next at level 0.
TEST_F(DirectFixture, BadLevelAndParsedSubStatements) {
  parser.peek_keyword(0);
  EXPECT_EQ(failure([&] { parser.peek_keyword(1); }), "bad level");
  QelTest::RecordAction a_action("", "A");
  a_action.then = [&](RecordingLoader &) {
    EXPECT_EQ(failure([&] { parser.peek_keyword(2); }), "bad level");
    ASSERT_NE(parser.peek_keyword(1), nullptr);
    Statement first = parser.parse();
    EXPECT_EQ(first.keyword, "C");
    EXPECT_EQ(first.args.at(0).get<long>(), 1);
    ASSERT_NE(parser.peek_keyword(1), nullptr);
    EXPECT_EQ(parser.parse().args.at(0).get<long>(), 2);
    EXPECT_EQ(parser.peek_keyword(1), nullptr);
  };
  EXPECT_TRUE(parser.load_directly(0, loader, a_action));
  EXPECT_EQ(parser.peek_keyword(0)->keyword, "B");
}

// The same content as text and as binary; loaded through statements or directly, the
// loaders must do the same things in the same order.
const char *fixture_text = R"(
mesh "box" 3 {
  vertex 1.0 -2.5 0.25;
  vertex 4 5 6;
  flag true;
  mode lines;
  skip 1 2 { vertex 9 9 9; };
};
name "plain";
)";

// Vertex is defined twice, with fff under id 2 and iii under id 3, matching the float and integer
// text lines. Both load through the one fff action. mesh's count of 5 covers vertex, vertex, flag,
// mode and skip. skip's count of 1 covers the nested vertex 9 9 9.
std::string fixture_binary() {
  BinaryWriter w;
  w.kwd(1, "mesh", "si").kwd(2, "vertex", "fff").kwd(3, "vertex", "iii").kwd(4, "flag", "b");
  w.kwd(5, "mode", "e").kwd(6, "skip", "ii").kwd(7, "name", "s").str(1, "lines").str(2, "plain").flt(64);
  w.varint(1).string("box").varint(3).varint(5);
  w.varint(2).f64(1.0).f64(-2.5).f64(0.25).varint(0);
  w.varint(3).varint(4).varint(5).varint(6).varint(0);
  w.varint(4).byte(1).varint(0);
  w.varint(5).varint(1).varint(0);
  w.varint(6).varint(1).varint(2).varint(1);
  w.varint(3).varint(9).varint(9).varint(9).varint(0);
  // A negative varint in a string argument refers to the pooled string with that id, here 2, so
  // name logs "plain".
  w.varint(7).varint(-2).varint(0);
  return w.bytes;
}

// Sub-statements are logged through a child loader indented by two spaces. skip has a null action,
// and fixture_log shows that neither it nor the vertex in its block is logged. "finished" is
// logged only if the child's finished count is exactly 1 after load_sub.
void add_mesh_keywords(RecordingLoader &loader) {
  loader.add_keyword("mesh", record("si", "mesh", [](RecordingLoader &parent) {
                       RecordingLoader child(parent.log, "  ");
                       child.add_keyword("vertex", record("fff", "vertex"));
                       child.add_keyword("flag", record("b", "flag"));
                       child.add_keyword("mode", record("e", "mode"));
                       child.add_keyword("skip", nullptr);
                       parent.load_sub(child);
                       parent.log.push_back(child.finished == 1 ? "finished" : "not finished");
                     }));
  loader.add_keyword("name", record("s", "name"));
}

const std::vector<std::string> fixture_log = {
    "mesh(\"box\" 3)", "  vertex(1 -2.5 0.25)", "  vertex(4 5 6)", "  flag(true)", "  mode(#lines)",
    "finished", "name(\"plain\")"};

TEST(DirectLoading, TextAndBinaryLoadAlike) {
  for (const std::string &bytes : {std::string(fixture_text), fixture_binary()}) {
    std::vector<std::string> log;
    RecordingLoader loader(log);
    add_mesh_keywords(loader);
    Qel::IO::Memory stream(bytes.data(), bytes.size());
    Parser parser(stream, "m.mesh");
    loader.load(parser);
    EXPECT_EQ(log, fixture_log);
    EXPECT_EQ(loader.finished, 1);
  }
}

TEST(DirectLoading, BinaryThroughStatementsLoadsAlike) {
  const std::string bytes = fixture_binary();
  Qel::IO::Memory stream(bytes.data(), bytes.size());
  Parser parser(stream, "m.mesh");
  Statement root("root");
  // The tree path keeps only valid statements and must give the same log as direct loading.
  while (parser) {
    Statement statement = parser.parse();
    if (statement.valid)
      root.sub.push_back(std::move(statement));
  }
  std::vector<std::string> log;
  RecordingLoader loader(log);
  add_mesh_keywords(loader);
  loader.load(root);
  EXPECT_EQ(log, fixture_log);
}

TEST(DirectLoading, AuxiliaryLoadersAreConsultedInsideDirectBlocks) {
  // outer { extra 8; stray 9; } after a top-level extra 7: the auxiliary knows "extra",
  // nobody knows "stray".
  BinaryWriter w;
  // Only the auxiliary knows extra, both at the top level and inside outer's block. The log stops
  // at aux-extra(8) because stray throws unknown_keyword, prefixed with the source name.
  w.kwd(1, "outer", "").kwd(2, "extra", "i").kwd(3, "stray", "i");
  w.varint(2).varint(7).varint(0);
  w.varint(1).varint(2).varint(2).varint(8).varint(0).varint(3).varint(9).varint(0);
  std::vector<std::string> log;
  RecordingLoader loader(log), aux(log);
  aux.add_keyword("extra", record("i", "aux-extra"));
  loader.add_auxiliary_loader(aux);
  loader.add_keyword("outer", record("", "outer", [&](RecordingLoader &parent) {
                       RecordingLoader child(parent.log, "  ");
                       child.add_keyword("other", nullptr);
                       child.add_auxiliary_loader(aux);
                       parent.load_sub(child);
                     }));
  Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
  Parser parser(stream, "d.bin");
  EXPECT_EQ(failure([&] { loader.load(parser); }), "d.bin: Qel::DataFile::unknown_keyword (stray)");
  EXPECT_EQ(log, (std::vector<std::string>{"aux-extra(7)", "outer()", "aux-extra(8)"}));
}

// An action's exception is wrapped with the source and the exception's type but no line number.
// get_source inside an action gives the parser's source name.
TEST(DirectLoading, FailuresNameTheSource) {
  BinaryWriter w;
  w.kwd(1, "v", "i").kwd(2, "fail", "");
  w.varint(1).varint(3).varint(0);
  w.varint(2).varint(0);
  std::vector<std::string> log;
  RecordingLoader loader(log);
  loader.add_keyword("v", record("i", "v", [](RecordingLoader &l) { l.log.push_back(l.get_source()); }));
  loader.add_keyword("fail", record("", "fail", [](RecordingLoader &) { throw std::runtime_error("boom"); }));
  Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
  Parser parser(stream, "e.bin");
  EXPECT_EQ(failure([&] { loader.load(parser); }), "e.bin: std::runtime_error (boom)");
  EXPECT_EQ(log, (std::vector<std::string>{"v(3)", "e.bin", "fail()"}));

  // The statement has id 1 and none of its integer argument's bytes, so reading ends in a
  // parse_error at end of input. The loader is reused after the first failure.
  BinaryWriter cut;
  cut.kwd(1, "v", "i").varint(1);
  Qel::IO::Memory cut_stream(cut.bytes.data(), cut.bytes.size());
  Parser cut_parser(cut_stream, "c.bin");
  EXPECT_EQ(failure([&] { loader.load(cut_parser); }), "c.bin: Qel::DataFile::parse_error (at end of input)");
}

// "a" loads the sub-statements of its block with another loader that knows "a".
void load_nested(RecordingLoader &parent) {
  RecordingLoader child(parent.log);
  child.add_keyword("a", record("", "a", load_nested));
  parent.load_sub(child);
}

TEST(DirectLoading, DeepNestingHitsTheLimit) {
  // As many levels of blocks as parsing whole statements allows load; one more fails.
  const std::pair<int, const char *> cases[] = {
      {1000, "no error"}, {1001, "n.bin: Qel::DataFile::nesting_error (blocks nested deeper than 1000)"}};
  for (const auto &[levels, want] : cases) {
    SCOPED_TRACE(levels);
    BinaryWriter w;
    w.kwd(1, "a", "");
    // levels - 1 statements with one sub-statement each, then a last a with none, make a chain
    // levels deep.
    for (int i = 1; i < levels; ++i)
      w.varint(1).varint(1);
    w.varint(1).varint(0);
    std::vector<std::string> log;
    RecordingLoader loader(log);
    loader.add_keyword("a", record("", "a", load_nested));
    Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
    Parser parser(stream, "n.bin");
    EXPECT_EQ(failure([&] { loader.load(parser); }), want);
    // With 1001 levels, the 1000 within the limit have logged before the error, so both cases log
    // 1000 entries.
    EXPECT_EQ(log.size(), std::size_t(std::min(levels, 1000)));
  }
}

TEST(DirectLoading, ControlStatementsMetWhilePeekingAreActedOn) {
  BinaryWriter w;
  // After v "a", a string with id 3 is pooled between statements. The second v refers to it as -3,
  // so the definition must be taken in while peeking.
  w.kwd(1, "v", "s").varint(1).string("a").varint(0).str(3, "pooled").varint(1).varint(-3).varint(0);
  std::vector<std::string> log;
  RecordingLoader loader(log);
  loader.add_keyword("v", record("s", "v"));
  Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
  Parser parser(stream, "p.bin");
  loader.load(parser);
  EXPECT_EQ(log, (std::vector<std::string>{"v(\"a\")", "v(\"pooled\")"}));
}

}  // namespace

}  // namespace direct_loading_test
}  // namespace
