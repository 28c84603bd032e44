/*
 * Checks the data file exceptions. data_error puts source and line before its message and leaves
 * out the line when it is 0. It wraps any other exception as its qualified type name and message.
 * A wrapped data_error gains a "Referenced here" line per level. The other types' messages and
 * base classes are checked as well.
 */
#include "datafile/except.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace {
// Only its type identity is used, to name a type in no_collection's message.
class LoadedThing {};
}  // namespace

namespace {
namespace except_test {

using namespace Qel::DataFile;

TEST(DataError, PrefixesTheLocation) {
  data_error located("a.mat", 12, "bad value");
  EXPECT_STREQ(located.what(), "a.mat:12: bad value");
  EXPECT_EQ(located.get_source(), "a.mat");
  EXPECT_EQ(located.get_line(), 12);
  EXPECT_STREQ(data_error("a.mat", 0, "bad value").what(), "a.mat: bad value");
  EXPECT_STREQ(data_error("a.mat", -2, "x").what(), "a.mat:-2: x");
}

TEST(DataError, WrapsOtherFailuresWithTheirTypeName) {
  EXPECT_STREQ(data_error("a.mat", 3, std::runtime_error("boom")).what(), "a.mat:3: std::runtime_error (boom)");
  // parse_error's message gains its "after" wording first, then data_error wraps it with the
  // qualified type name.
  EXPECT_STREQ(data_error("a.mat", 0, parse_error("x")).what(), "a.mat: Qel::DataFile::parse_error (after 'x')");
}

TEST(DataError, WrappingAnotherDataErrorAddsAReferenceLine) {
  data_error inner("a.mat", 3, std::runtime_error("boom"));
  data_error outer("b.tech", 7, inner);
  // The inner message comes first, while the accessors report the outer source and line.
  EXPECT_STREQ(outer.what(), "a.mat:3: std::runtime_error (boom)\nb.tech:7: Referenced here");
  EXPECT_EQ(outer.get_source(), "b.tech");
  EXPECT_EQ(outer.get_line(), 7);
  EXPECT_STREQ(data_error("c.seq", 0, outer).what(),
               "a.mat:3: std::runtime_error (boom)\nb.tech:7: Referenced here\nc.seq: Referenced here");
}

TEST(DataFileExceptions, Messages) {
  // An empty token reads as "at end of input" for both parse_error and syntax_error. Printf-style
  // characters pass through unchanged.
  EXPECT_STREQ(parse_error("0X").what(), "after '0X'");
  EXPECT_STREQ(parse_error("").what(), "at end of input");
  EXPECT_STREQ(syntax_error("}").what(), "at '}'");
  EXPECT_STREQ(syntax_error("").what(), "at end of input");
  EXPECT_STREQ(bad_definition("bad %s 100%").what(), "bad %s 100%");
  EXPECT_STREQ(nesting_error("too deep").what(), "too deep");
  EXPECT_STREQ(unknown_keyword("colour").what(), "colour");
  EXPECT_STREQ(invalid_signature("size", "fi").what(), "size fi");
  EXPECT_STREQ(invalid_signature("size", "").what(), "size ");
  EXPECT_STREQ(no_collection(typeid(LoadedThing)).what(), "(anonymous namespace)::LoadedThing");
  EXPECT_STREQ(parse_error("%d").what(), "after '%d'");
}

TEST(DataFileExceptions, Bases) {
  static_assert(std::is_base_of_v<std::runtime_error, data_error>);
  static_assert(std::is_base_of_v<std::runtime_error, parse_error>);
  static_assert(std::is_base_of_v<std::runtime_error, syntax_error>);
  static_assert(std::is_base_of_v<std::runtime_error, bad_definition>);
  // nesting_error is the only one derived from logic_error.
  static_assert(std::is_base_of_v<std::logic_error, nesting_error>);
  static_assert(std::is_base_of_v<std::runtime_error, unknown_keyword>);
  static_assert(std::is_base_of_v<std::runtime_error, invalid_signature>);
  static_assert(std::is_base_of_v<std::runtime_error, no_collection>);
}

}  // namespace except_test
}  // namespace
