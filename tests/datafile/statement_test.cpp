/*
 * Tests Statement and Value. It covers the keyword constructor's valid and control flags, the
 * location and signature strings, and how append_from_token turns each token kind into a typed
 * argument. Copies are checked to be deep. Value::get is checked for numeric, string, boolean and
 * enum conversions, with range and type errors. Speed and its operator>> show that get reaches a
 * caller's own type through an extraction operator from LexicalBuffer.
 */
#include "datafile/statement.h"

#include "core/except.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {
namespace statement_test {

using namespace Qel::DataFile;

namespace {

enum class Speed { SLOW, FAST };

// Any other identifier throws lexical_error, which is what "MEDIUM" relies on.
void operator>>(const Qel::LexicalBuffer &buffer, Speed &speed) {
  const std::string &text = buffer.get_text();
  if (text == "SLOW")
    speed = Speed::SLOW;
  else if (text == "FAST")
    speed = Speed::FAST;
  else
    throw Qel::lexical_error("conversion of '" + text + "' to Speed");
}

// Wraps one token as the first argument of a throwaway statement, so its conversion can be tested
// alone.
Value from(Token::Kind kind, const std::string &text) {
  Statement statement("s");
  statement.append_from_token(Token{kind, text});
  return statement.args.at(0);
}

}  // namespace

TEST(Statement, KeywordConstructorAndEmptyStatement) {
  Statement empty;
  EXPECT_FALSE(empty.valid);
  EXPECT_FALSE(empty.control);
  EXPECT_EQ(empty.line, 0);
  Statement plain("size");
  EXPECT_TRUE(plain.valid);
  EXPECT_FALSE(plain.control);
  EXPECT_TRUE(Statement("__src").control);
  EXPECT_TRUE(Statement("__").control);
  EXPECT_FALSE(Statement("_").control);
  // Only a keyword starting with two underscores is a control statement, and "__" alone counts.
  EXPECT_FALSE(Statement("_x_").control);
}

TEST(Statement, LocationAndSignature) {
  Statement statement("size");
  statement.source = "x.tex";
  statement.line = 7;
  EXPECT_EQ(statement.get_location(), "x.tex:7");
  statement.line = 0;
  EXPECT_EQ(statement.get_location(), "x.tex");
  EXPECT_EQ(statement.get_signature(), "");
  const std::pair<Token::Kind, const char *> tokens[] = {
      {Token::STRING, "a"}, {Token::FLOAT, "1.5"}, {Token::INTEGER, "2"},
      {Token::IDENTIFIER, "true"}, {Token::IDENTIFIER, "FAST"}};
  for (auto [kind, text] : tokens)
    statement.append_from_token(Token{kind, text});
  // Each argument adds one letter: s for the string, f the float, i the integer, b for "true", and
  // e for the identifier "FAST".
  EXPECT_EQ(statement.get_signature(), "sfibe");
}

TEST(Statement, IntegerTokensTakeTheirBaseFromThePrefix) {
  const std::pair<const char *, long> cases[] = {
      {"-0x1F", -31}, {"017", 15}, {"0b101", 5}, {"+12", 12}, {"0", 0}, {"0X10", 16},
      {"9223372036854775807", 9223372036854775807L},
  };
  for (auto [text, want] : cases) {
    Value value = from(Token::INTEGER, text);
    EXPECT_EQ(value.signature, 'i') << text;
    EXPECT_EQ(value.get<long>(), want) << text;
  }
  // "08" is not octal, and 2^63 overflows long.
  EXPECT_THROW(from(Token::INTEGER, "08"), Qel::lexical_error);
  EXPECT_THROW(from(Token::INTEGER, "9223372036854775808"), Qel::lexical_error);
  EXPECT_THROW(from(Token::FLOAT, "1.2.3"), Qel::lexical_error);
}

TEST(Statement, SpecialTokensAreNoArguments) {
  Statement statement("s");
  try {
    statement.append_from_token(Token{Token::SPECIAL, ";"});
    FAIL() << "no error";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Statement::append_from_token");
  }
  // An unknown kind is refused the same way, and neither attempt adds an argument.
  EXPECT_THROW(statement.append_from_token(Token{static_cast<Token::Kind>(9), "x"}), std::invalid_argument);
  EXPECT_TRUE(statement.args.empty());
}

TEST(Statement, CopiesAreDeep) {
  Statement outer("a");
  outer.append_from_token(Token{Token::STRING, "text"});
  outer.sub.emplace_back("b");
  outer.sub.back().append_from_token(Token{Token::INTEGER, "3"});
  outer.sub.back().line = 4;
  Statement copy = outer;
  outer.sub.back().args.clear();
  // Changing the original after the copy must leave the copy's argument and sub-statement
  // untouched.
  outer.args[0].value = std::string("changed");
  EXPECT_EQ(copy.args[0].get<std::string>(), "text");
  ASSERT_EQ(copy.sub.size(), 1u);
  EXPECT_EQ(copy.sub.back().args.at(0).get<int>(), 3);
  EXPECT_EQ(copy.sub.back().line, 4);
}

TEST(Value, NumbersConvertWhereTheKindAllows) {
  Value three = from(Token::INTEGER, "3");
  // An integer converts to floating and smaller unsigned types, but a float does not convert to
  // int or string.
  EXPECT_EQ(three.get<float>(), 3.0f);
  EXPECT_EQ(three.get<double>(), 3.0);
  EXPECT_EQ(three.get<unsigned char>(), 3);
  EXPECT_EQ(three.get<std::uint64_t>(), 3u);
  Value half = from(Token::FLOAT, "2.5");
  EXPECT_EQ(half.get<float>(), 2.5f);
  EXPECT_THROW(half.get<int>(), Qel::type_mismatch);
  EXPECT_THROW(half.get<std::string>(), Qel::type_mismatch);
}

TEST(Value, IntegersAreRangeChecked) {
  EXPECT_EQ(from(Token::INTEGER, "-128").get<std::int8_t>(), -128);
  EXPECT_EQ(from(Token::INTEGER, "255").get<std::uint8_t>(), 255);
  EXPECT_EQ(from(Token::INTEGER, "2147483647").get<int>(), 2147483647);
  EXPECT_EQ(from(Token::INTEGER, "-2147483647").get<int>(), -2147483647);
  EXPECT_EQ(from(Token::INTEGER, "4294967295").get<unsigned>(), 4294967295u);
  EXPECT_EQ(from(Token::INTEGER, "-1").get<long>(), -1);
  EXPECT_THROW(from(Token::INTEGER, "-129").get<std::int8_t>(), std::out_of_range);
  EXPECT_THROW(from(Token::INTEGER, "256").get<std::uint8_t>(), std::out_of_range);
  EXPECT_THROW(from(Token::INTEGER, "2147483648").get<int>(), std::out_of_range);
  EXPECT_THROW(from(Token::INTEGER, "4294967296").get<unsigned>(), std::out_of_range);
  EXPECT_THROW(from(Token::INTEGER, "-1").get<std::size_t>(), std::out_of_range);
  try {
    from(Token::INTEGER, "-1").get<unsigned>();
    FAIL() << "no error";
  } catch (const std::out_of_range &e) {
    // The message gives the value and the target type.
    EXPECT_STREQ(e.what(), "-1 out of range for unsigned int");
  }
}

TEST(Value, OtherKinds) {
  EXPECT_EQ(from(Token::STRING, "x y").get<std::string>(), "x y");
  EXPECT_TRUE(from(Token::IDENTIFIER, "true").get<bool>());
  EXPECT_FALSE(from(Token::IDENTIFIER, "false").get<bool>());
  // An integer is not a boolean. Only the identifiers true and false are.
  EXPECT_THROW(from(Token::INTEGER, "1").get<bool>(), Qel::type_mismatch);
  EXPECT_EQ(from(Token::IDENTIFIER, "FAST").get<Speed>(), Speed::FAST);
  EXPECT_EQ(from(Token::IDENTIFIER, "SLOW").get<Speed>(), Speed::SLOW);
  EXPECT_THROW(from(Token::IDENTIFIER, "MEDIUM").get<Speed>(), Qel::lexical_error);
  // Enum conversion reads identifiers only, so a string token is a type mismatch.
  EXPECT_THROW(from(Token::STRING, "FAST").get<Speed>(), Qel::type_mismatch);
  try {
    Value().get<std::string>();
    FAIL() << "no error";
  } catch (const Qel::type_mismatch &e) {
    // A default Value reports its type as void.
    EXPECT_NE(std::string(e.what()).find("actual: void"), std::string::npos) << e.what();
  }
}

}  // namespace statement_test
}  // namespace
