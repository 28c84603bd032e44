/*
 * Checks that constructing an ErrorReporter makes it the current one and destroying it brings back
 * the one it replaced, so reporters nest like a stack. The first test relies on no reporter being
 * installed before it runs.
 */
#include "core/error_reporter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace {
namespace error_reporter_test {

namespace {

class Recorder : public Qel::Debug::ErrorReporter {
public:
  bool report_uncaught_exception(const std::exception &error) override {
    last = error.what();
    return true;
  }
  std::string last;
};

TEST(ErrorReporter, ReportersNestAndRestoreTheirPredecessor) {
  static_assert(!std::is_copy_constructible_v<Recorder>);
  ASSERT_EQ(Qel::Debug::get_error_reporter(), nullptr);
  auto a = std::make_unique<Recorder>();
  EXPECT_EQ(Qel::Debug::get_error_reporter(), a.get());
  auto b = std::make_unique<Recorder>();
  EXPECT_EQ(Qel::Debug::get_error_reporter(), b.get());
  // Destroying the newest reporter restores a, not null.
  b.reset();
  EXPECT_EQ(Qel::Debug::get_error_reporter(), a.get());
  a.reset();
  EXPECT_EQ(Qel::Debug::get_error_reporter(), nullptr);
}

TEST(ErrorReporter, TheCurrentReporterReceivesTheException) {
  Recorder recorder;
  Qel::Debug::ErrorReporter *current = Qel::Debug::get_error_reporter();
  ASSERT_NE(current, nullptr);
  // The call goes through the base pointer to Recorder's override, which keeps what() and returns
  // true.
  EXPECT_TRUE(current->report_uncaught_exception(std::runtime_error("boom")));
  EXPECT_EQ(recorder.last, "boom");
}

}  // namespace

}  // namespace error_reporter_test
}  // namespace
