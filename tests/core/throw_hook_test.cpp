#include "core/throw_hook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "core/except.h"

// Exported and not inlined, so that the dynamic linker can name it in a backtrace; it
// throws on every path, so the optimiser cannot move the throw into a separate cold part
// without a dynamic symbol.
namespace TraceTest {
[[noreturn]] __attribute__((noinline)) void throw_traced() {
  throw Qel::internal_error("traced");
}

// Throws out of several frames that hold stack arrays, which AddressSanitizer poisons.
__attribute__((noinline)) int throw_through_arrays(int depth) {
  volatile char buffer[64];
  buffer[depth % 64] = static_cast<char>(depth);
  if (depth == 0)
    throw Qel::internal_error("deep");
  return throw_through_arrays(depth - 1) + buffer[depth % 64];
}

__attribute__((noinline)) int use_stack(int depth) {
  volatile char buffer[256];
  for (int i = 0; i < 256; ++i)
    buffer[i] = static_cast<char>(i);
  return depth == 0 ? buffer[255] : use_stack(depth - 1) + buffer[depth];
}
}  // namespace TraceTest

namespace {
namespace throw_hook_test {

namespace {

using Qel::Debug::Backtrace;

bool names(const Backtrace &bt, const std::string &symbol) {
  for (const auto &frame : bt.get_frames())
    if (frame.symbol.find(symbol) != std::string::npos)
      return true;
  return false;
}

// Runs body on a new thread, whose last exception backtrace starts out empty.
template <typename F>
void on_fresh_thread(F body) {
  std::thread thread(body);
  thread.join();
}

class ThrowHook : public testing::Test {
protected:
  void TearDown() override { Qel::Debug::enable_exception_trace(false); }
};

TEST_F(ThrowHook, TracedThrowRecordsTheThrowingFunction) {
  Qel::Debug::enable_exception_trace(true);
  on_fresh_thread([] {
    EXPECT_THROW(TraceTest::throw_traced(), Qel::internal_error);
    const Backtrace &bt = Qel::Debug::get_exception_backtrace();
    ASSERT_FALSE(bt.get_frames().empty());
    EXPECT_LE(bt.get_frames().size(), 50u);
    EXPECT_TRUE(names(bt, "TraceTest::throw_traced()")) << bt;
  });
}

TEST_F(ThrowHook, UntracedThrowRecordsNothing) {
  on_fresh_thread([] {
    EXPECT_THROW(TraceTest::throw_traced(), Qel::internal_error);
    EXPECT_TRUE(Qel::Debug::get_exception_backtrace().get_frames().empty());
  });
}

TEST_F(ThrowHook, EachThreadKeepsItsOwnBacktrace) {
  Qel::Debug::enable_exception_trace(true);
  EXPECT_THROW(TraceTest::throw_traced(), Qel::internal_error);
  ASSERT_TRUE(names(Qel::Debug::get_exception_backtrace(), "TraceTest::throw_traced"));
  on_fresh_thread([] { EXPECT_TRUE(Qel::Debug::get_exception_backtrace().get_frames().empty()); });
}

TEST_F(ThrowHook, ThrowsInsideSharedLibrariesAreNotTraced) {
  Qel::Debug::enable_exception_trace(true);
  on_fresh_thread([] {
    std::string empty;
    // std::string::at throws from inside the standard library.
    EXPECT_THROW((void)empty.at(1), std::out_of_range);
    EXPECT_TRUE(Qel::Debug::get_exception_backtrace().get_frames().empty());
  });
}

TEST_F(ThrowHook, ForwardedThrowsKeepTheirObjects) {
  for (bool trace : {false, true}) {
    Qel::Debug::enable_exception_trace(trace);
    try {
      throw Qel::usage_error("bad option", "help text");
    } catch (const Qel::usage_error &e) {
      EXPECT_STREQ(e.what(), "bad option");
      EXPECT_EQ(e.help(), "help text");
    }
    try {
      throw 42;
    } catch (int value) {
      EXPECT_EQ(value, 42);
    }
    try {
      try {
        throw Qel::invalid_state("inner");
      } catch (...) {
        throw;
      }
    } catch (const std::logic_error &e) {
      EXPECT_STREQ(e.what(), "inner");
    }
  }
}

// Our own throws bypass the sanitizer's interceptor of __cxa_throw; the compiler unpoisons
// the stack before each throw itself, so the frames the exception left are clean.
TEST_F(ThrowHook, StackIsCleanAfterThrowsUnderSanitizers) {
  for (bool trace : {false, true}) {
    Qel::Debug::enable_exception_trace(trace);
    EXPECT_THROW(TraceTest::throw_through_arrays(20), Qel::internal_error);
    EXPECT_EQ(TraceTest::use_stack(20), 20 * 21 / 2 - 1);
  }
}

}  // namespace

}  // namespace throw_hook_test
}  // namespace
