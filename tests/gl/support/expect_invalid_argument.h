#ifndef QEL_TESTS_GL_SUPPORT_EXPECT_INVALID_ARGUMENT_H
#define QEL_TESTS_GL_SUPPORT_EXPECT_INVALID_ARGUMENT_H

#include <gtest/gtest.h>

#include <stdexcept>

namespace QelTest {

// Expects f to throw std::invalid_argument whose what() is the message.
template<typename F>
void expect_invalid_argument(F f, const char *message) {
  try {
    f();
    ADD_FAILURE() << "no exception; expected " << message;
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), message);
  }
}

}  // namespace QelTest

#endif
