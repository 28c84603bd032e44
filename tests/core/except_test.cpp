/*
 * Checks the texts, codes and base classes of the Qel exception types. type_mismatch demangles
 * both type names into "expected" and "actual" lines, system_error puts a context before
 * strerror's text and keeps a code, usage_error carries an optional help text, and each type is
 * caught through its std::logic_error or std::runtime_error base.
 */
#include "core/except.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Lives in an unnamed namespace so that its type name carries the compiler's '*' mark.
struct LocalType {};

}  // namespace

namespace {
namespace except_test {

namespace {

TEST(TypeMismatch, NamesExpectedAndActualTypes) {
  Qel::type_mismatch e(typeid(long), typeid(float));
  EXPECT_STREQ(e.what(), "expected: long\nactual: float");
  const std::runtime_error &base = e;
  EXPECT_STREQ(base.what(), "expected: long\nactual: float");
}

TEST(TypeMismatch, NamesTypesOfAnUnnamedNamespace) {
  // The compiler marks such names with a '*' that must not reach the demangler; the
  // expected text is what c++filt prints.
  Qel::type_mismatch e(typeid(LocalType), typeid(void));
  EXPECT_STREQ(e.what(), "expected: (anonymous namespace)::LocalType\nactual: void");
}

TEST(SystemError, TakesTheTextOfErrnoAndKeepsMinusOne) {
  // With no code given, the text comes from errno at construction and code() reports -1.
  errno = EINVAL;
  Qel::system_error e("nanosleep");
  EXPECT_EQ(std::string(e.what()), std::string("nanosleep: ") + std::strerror(EINVAL));
  EXPECT_EQ(e.code(), -1);
}

TEST(SystemError, TakesTheTextOfAGivenCodeAndKeepsIt) {
  // errno is set to a different value to show that the given code, not errno, picks the text.
  errno = EINVAL;
  Qel::system_error e("open(x)", 11);
  EXPECT_EQ(std::string(e.what()), std::string("open(x): ") + std::strerror(11));
  EXPECT_EQ(e.code(), 11);
}

TEST(SystemError, WithADetailHasNoSystemCode) {
  Qel::system_error e("decoder", "bad header");
  EXPECT_STREQ(e.what(), "decoder: bad header");
  // INT_MIN marks that no system code applies when a detail text is given instead.
  EXPECT_EQ(e.code(), INT_MIN);
}

TEST(UsageError, KeepsTheHelpText) {
  Qel::usage_error with_help("unknown option -x", "Usage: prog [-v]");
  EXPECT_STREQ(with_help.what(), "unknown option -x");
  EXPECT_EQ(with_help.help(), "Usage: prog [-v]");
  EXPECT_EQ(Qel::usage_error("bad").help(), "");
}

TEST(CoreExceptions, AreCaughtByTheirStandardBases) {
  try {
    // already_called is caught both as invalid_state and, below, as std::logic_error.
    throw Qel::already_called("Thread::launch");
  } catch (const Qel::invalid_state &e) {
    EXPECT_STREQ(e.what(), "Thread::launch");
  }
  try {
    throw Qel::already_called("Application::Application");
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "Application::Application");
  }
  try {
    throw Qel::usage_error("bad");
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "bad");
  }
  EXPECT_THROW(throw Qel::internal_error("no sub-decoder"), std::logic_error);
  EXPECT_THROW(throw Qel::unsupported("Slice::get_handle"), std::logic_error);
  EXPECT_THROW(throw Qel::invalid_state("no startup command"), std::logic_error);
  EXPECT_THROW(throw Qel::system_error("x", 1), std::runtime_error);
  EXPECT_THROW(throw Qel::type_mismatch(typeid(int), typeid(void)), std::runtime_error);
}

}  // namespace

}  // namespace except_test
}  // namespace
