#ifndef QEL_TESTS_DEMOSCENE_DEMO_HELPERS_H
#define QEL_TESTS_DEMOSCENE_DEMO_HELPERS_H

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "gl/render/view.h"

namespace QelTest {

// A view that is never rendered: the demo's tests need no GL.
class IdleView : public Qel::GL::View {
public:
  const Qel::GL::Framebuffer &get_target() const override { throw std::logic_error("IdleView::get_target"); }
};

// Runs f and expects it to throw E with the message.
template <typename E, typename F>
void expect_error(F f, const std::string &message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const E &e) {
    EXPECT_EQ(e.what(), message);
  }
}

}  // namespace QelTest

#endif
