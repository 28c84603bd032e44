#ifndef QEL_TESTS_GL_SUPPORT_EXPECT_EXCEPTION_H
#define QEL_TESTS_GL_SUPPORT_EXPECT_EXCEPTION_H

#include <gtest/gtest.h>

namespace QelTest {

// Expects f to throw an E whose what() is the message.
template<typename E, typename F>
void expect_exception(F f, const char *message) {
  try {
    f();
    ADD_FAILURE() << "no exception; expected " << message;
  } catch (const E &e) {
    EXPECT_STREQ(e.what(), message);
  }
}

}  // namespace QelTest

#endif
