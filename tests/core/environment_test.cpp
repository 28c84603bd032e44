/*
 * Checks Qel::getenv, setenv and unsetenv against the C library's environment: values written on
 * either side are read by the other, and an unset or empty variable reads as an empty string. Each
 * test removes the variable when it is done.
 */
#include "core/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
namespace environment_test {

namespace {

const char *const NAME = "QEL_ENVIRONMENT_TEST_VARIABLE";

TEST(Environment, SetReadAndRemove) {
  ::unsetenv(NAME);
  EXPECT_EQ(Qel::getenv(NAME), "");

  Qel::setenv(NAME, "some value=with equals");
  EXPECT_EQ(Qel::getenv(NAME), "some value=with equals");
  ASSERT_NE(::getenv(NAME), nullptr);  // the C library sees the same environment
  EXPECT_STREQ(::getenv(NAME), "some value=with equals");

  Qel::setenv(NAME, "replaced");
  EXPECT_EQ(Qel::getenv(NAME), "replaced");

  Qel::unsetenv(NAME);
  EXPECT_EQ(Qel::getenv(NAME), "");
  EXPECT_EQ(::getenv(NAME), nullptr);
}

TEST(Environment, EmptyValueReadsLikeUnset) {
  Qel::setenv(NAME, "");
  ASSERT_NE(::getenv(NAME), nullptr);
  EXPECT_EQ(Qel::getenv(NAME), "");
  Qel::unsetenv(NAME);
}

TEST(Environment, ReadsVariablesSetOutside) {
  ::setenv(NAME, "from the C library", 1);
  EXPECT_EQ(Qel::getenv(NAME), "from the C library");
  ::unsetenv(NAME);
}

}  // namespace

}  // namespace environment_test
}  // namespace
