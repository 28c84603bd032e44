/*
 * Checks the built-in operator table against the language's own table, row by row in scanning
 * order with its end entry. It also checks the numeric codes of the type and associativity enums,
 * and get_operator's lookup by token and type. A miss in that lookup must throw key_error, whose
 * message is the token in quotes.
 */
#include "gl/glsl/operator.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace operator_test {

namespace {

using Qel::GL::SL::Operator;

// One expected row: the operator's token and any closing token, precedence, kind and
// associativity.
struct Entry {
  const char *token;
  const char *token2;
  int precedence;
  Operator::Type type;
  Operator::Associativity assoc;
};

// Short aliases that keep each expected row to one cell of the table below.
constexpr auto B = Operator::BINARY, PRE = Operator::PREFIX, POST = Operator::POSTFIX;
constexpr auto L = Operator::LEFT_TO_RIGHT, R = Operator::RIGHT_TO_LEFT, A = Operator::ASSOCIATIVE;

// The table as the language defines it, in scanning order, with its end entry.
const Entry table[] = {
    {"[", "]", 2, B, L},     {"(", ")", 2, POST, L}, {".", "", 2, POST, L},  {"++", "", 2, POST, L},
    {"--", "", 2, POST, L},  {"++", "", 3, PRE, R},  {"--", "", 3, PRE, R},  {"+", "", 3, PRE, R},
    {"-", "", 3, PRE, R},    {"~", "", 3, PRE, R},   {"!", "", 3, PRE, R},   {"*", "", 4, B, A},
    {"/", "", 4, B, L},      {"%", "", 4, B, L},     {"+", "", 5, B, A},     {"-", "", 5, B, L},
    {"<<", "", 6, B, L},     {">>", "", 6, B, L},    {"<", "", 7, B, L},     {">", "", 7, B, L},
    {"<=", "", 7, B, L},     {">=", "", 7, B, L},    {"==", "", 8, B, L},    {"!=", "", 8, B, L},
    {"&", "", 9, B, A},      {"^", "", 10, B, A},    {"|", "", 11, B, A},    {"&&", "", 12, B, A},
    {"^^", "", 13, B, A},    {"||", "", 14, B, A},   {"?", ":", 15, Operator::TERNARY, R},
    {"=", "", 16, B, R},     {"+=", "", 16, B, R},   {"-=", "", 16, B, R},   {"*=", "", 16, B, R},
    {"/=", "", 16, B, R},    {"%=", "", 16, B, R},   {"<<=", "", 16, B, R},  {">>=", "", 16, B, R},
    {"&=", "", 16, B, R},    {"^=", "", 16, B, R},   {"|=", "", 16, B, R},   {",", "", 17, B, L},
    {"", "", 18, Operator::NO_OPERATOR, L},
};

TEST(OperatorTable, HoldsEveryEntryInScanningOrder) {
  // The expected table has one row per operator plus the end entry, so a change in the operator
  // count fails at compile time.
  static_assert(std::size(table) == Operator::count + 1);
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const Operator &op = Operator::operators[i];
    const Entry &want = table[i];
    EXPECT_STREQ(op.token, want.token) << i;
    // The byte after three characters must be a terminator, so no token is longer than three
    // characters. token2 is read with strnlen capped at 2, so a two-character closing token is
    // compared without relying on a terminator after it.
    EXPECT_EQ(op.token[3], '\0') << i;
    EXPECT_EQ(std::string(op.token2, strnlen(op.token2, 2)), want.token2) << i;
    EXPECT_EQ(op.precedence, want.precedence) << i;
    EXPECT_EQ(op.type, want.type) << i;
    EXPECT_EQ(op.assoc, want.assoc) << i;
  }
}

TEST(OperatorTable, CodesOfTypesAndAssociativities) {
  const std::vector<unsigned> types = {Operator::NO_OPERATOR, Operator::BINARY, Operator::PREFIX,
                                       Operator::POSTFIX, Operator::TERNARY};
  EXPECT_EQ(types, (std::vector<unsigned>{0, 1, 2, 3, 4}));
  const std::vector<unsigned> assocs = {Operator::LEFT_TO_RIGHT, Operator::RIGHT_TO_LEFT,
                                        Operator::ASSOCIATIVE};
  EXPECT_EQ(assocs, (std::vector<unsigned>{0, 1, 2}));
}

struct LookupCase {
  const char *token;
  Operator::Type type;
  std::size_t index;
};

// Each case gives the index the lookup must land on. The same token maps to different rows by
// type: "+" is binary at 14 and prefix at 7, and "++" is postfix at 3 and prefix at 5.
const LookupCase lookup_cases[] = {
    {"+", Operator::BINARY, 14},  {"+", Operator::PREFIX, 7},  {"[", Operator::BINARY, 0},
    {"++", Operator::POSTFIX, 3}, {"++", Operator::PREFIX, 5}, {"?", Operator::TERNARY, 30},
    {"<<=", Operator::BINARY, 37}, {",", Operator::BINARY, 42},
};

TEST(OperatorLookup, FindsTheEntryOfTheType) {
  for (const auto &c : lookup_cases)
    EXPECT_EQ(&Operator::get_operator(c.token, c.type), &Operator::operators[c.index]) << c.token;
  EXPECT_EQ(Operator::get_operator("+", Operator::BINARY).precedence, 5);
  EXPECT_EQ(Operator::get_operator("+", Operator::PREFIX).precedence, 3);
  EXPECT_STREQ(Operator::get_operator("[", Operator::BINARY).token2, "]");
}

struct MissCase {
  std::string token;
  Operator::Type type;
  const char *what;
};

// Each case pairs a lookup that must fail with the message it must give. An embedded NUL byte
// shows up in the message as the octal escape \000.
const MissCase miss_cases[] = {
    {"+", Operator::TERNARY, "\"+\""},
    // The whole token is compared: neither a prefix nor an extension matches.
    {"+=x", Operator::BINARY, "\"+=x\""},
    {std::string("+\0", 2), Operator::BINARY, "\"+\\000\""},
    {"", Operator::NO_OPERATOR, "\"\""},
    {"[", Operator::POSTFIX, "\"[\""},
};

TEST(OperatorLookup, ThrowsKeyErrorWithTheQuotedToken) {
  for (const auto &c : miss_cases) {
    try {
      Operator::get_operator(c.token, c.type);
      // Reached only when the lookup returns instead of throwing.
      ADD_FAILURE() << "no error for " << c.what;
    } catch (const Qel::key_error &e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
}

}  // namespace

}  // namespace operator_test
}  // namespace
