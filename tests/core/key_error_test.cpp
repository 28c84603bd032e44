/*
 * Checks the text Qel::key_error builds from a key: strings are quoted with C-style escapes, other
 * values appear as their type name with the value in parentheses, and keys with no usable text get
 * a fixed placeholder in place of a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/except.h"
#include "strings/lexical.h"

namespace KeyTest {

// No operator<< into Qel::LexicalBuffer is declared for this type, so its value cannot be shown.
struct NoText {};

// Has a converter, but one that stores no text.
struct SilentText {};
void operator<<(Qel::LexicalBuffer &, const SilentText &) {}

// RED is 2, so the expected message shows the number "KeyTest::Colour(2)" and not the enumerator's
// name.
enum Colour { RED = 2 };

}  // namespace KeyTest

namespace {
namespace key_error_test {

namespace {

TEST(KeyError, StringKeyIsEscapedAndQuoted) {
  EXPECT_STREQ(Qel::key_error(std::string("a\"b\n")).what(), "\"a\\\"b\\n\"");
  // High bytes are escaped too.
  EXPECT_STREQ(Qel::key_error(std::string("caf\xE9")).what(), "\"caf\\351\"");
  EXPECT_STREQ(Qel::key_error(std::string()).what(), "\"\"");
}

TEST(KeyError, OtherKeysShowTheirTypeAndValue) {
  EXPECT_STREQ(Qel::key_error(65u).what(), "unsigned int(65)");
  EXPECT_STREQ(Qel::key_error(-3L).what(), "long(-3)");
  EXPECT_STREQ(Qel::key_error(KeyTest::RED).what(), "KeyTest::Colour(2)");
}

TEST(KeyError, KeysWithoutTextCannotBeDisplayed) {
  EXPECT_STREQ(Qel::key_error(KeyTest::NoText()).what(), "KeyTest::NoText(<cannot display value>)");
  EXPECT_STREQ(Qel::key_error(KeyTest::SilentText()).what(), "KeyTest::SilentText(<cannot display value>)");
}

TEST(KeyError, IsARuntimeErrorAndCopiesAsItself) {
  Qel::key_error original(std::string("k"));
  Qel::key_error copy(original);
  EXPECT_STREQ(copy.what(), "\"k\"");
  EXPECT_THROW(throw Qel::key_error(1), std::runtime_error);
}

}  // namespace

}  // namespace key_error_test
}  // namespace
