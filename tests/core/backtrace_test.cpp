/*
 * Checks that Qel::Debug::Backtrace::create records the calling frames innermost first with a file
 * for each, and that a frame prints as address, an optional " in symbol" and " from file", with a
 * whole backtrace printing one frame per line. Both capture tests go through capture_here, so the
 * frame right after create's has a known name.
 */
#include "core/backtrace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace BacktraceTest {
// Kept outside the unnamed namespaces so its demangled symbol is exactly
// "BacktraceTest::capture_here()", and noinline so it stays a frame of its own.
__attribute__((noinline)) Qel::Debug::Backtrace capture_here() {
  Qel::Debug::Backtrace bt = Qel::Debug::Backtrace::create();
  asm volatile("");  // keeps the call from becoming a tail call
  return bt;
}
}  // namespace BacktraceTest

namespace {
namespace backtrace_test {

namespace {

using Frame = Qel::Debug::Backtrace::StackFrame;

std::string text(const Frame &frame) {
  std::ostringstream out;
  out << frame;
  return out.str();
}

std::string address_text(void *address) {
  std::ostringstream out;
  out << address;
  return out.str();
}

TEST(Backtrace, CapturesTheCallerInnermostFirst) {
  Qel::Debug::Backtrace bt = BacktraceTest::capture_here();
  const auto &frames = bt.get_frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_LE(frames.size(), 50u);
  // Backtrace::create itself (below it, under ASan, the sanitizer's interceptor of
  // backtrace), then the function that called it.
  std::size_t i = 0;
  // Searches for create's frame by name instead of assuming index 0.
  while (i < frames.size() && frames[i].symbol != "Qel::Debug::Backtrace::create()")
    ++i;
  // A frame must follow create's; the whole backtrace is printed if the check fails.
  ASSERT_LT(i + 1, frames.size()) << bt;
  EXPECT_LE(i, 2u) << bt;
  EXPECT_EQ(frames[i + 1].symbol, "BacktraceTest::capture_here()") << bt;
  for (const auto &frame : frames)
    EXPECT_FALSE(frame.file.empty());
}

TEST(Backtrace, FramePrintsAddressSymbolAndFile) {
  void *address = reinterpret_cast<void *>(0x1234);
  EXPECT_EQ(text(Frame{address, "/usr/lib/libx.so", "f(int)"}), "0x1234 in f(int) from /usr/lib/libx.so");
  // An empty symbol drops the " in ..." part, while the file part stays, even when it is
  // "<unknown>".
  EXPECT_EQ(text(Frame{address, "/usr/lib/libx.so", ""}), "0x1234 from /usr/lib/libx.so");
  EXPECT_EQ(text(Frame{address, "<unknown>", ""}), "0x1234 from <unknown>");
}

TEST(Backtrace, PrintsEveryFrameOnItsOwnLine) {
  Qel::Debug::Backtrace bt = BacktraceTest::capture_here();
  std::ostringstream out;
  out << bt;
  std::string want;
  for (const auto &frame : bt.get_frames()) {
    want += address_text(frame.address);
    if (!frame.symbol.empty())
      want += " in " + frame.symbol;
    want += " from " + frame.file + "\n";
  }
  EXPECT_EQ(out.str(), want);
}

}  // namespace

}  // namespace backtrace_test
}  // namespace
