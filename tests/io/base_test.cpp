/*
 * Tests for the base IO layer. They cover the texts of the IO exceptions and the access checks,
 * then run getline and get over every stream kind that the stream helpers can open. They also
 * cover end-of-stream announcements, the destruction signal, EventObject dispatch, LockGuard and
 * NativeHandle. Most tests use CountingStream from the helpers, and the per-kind tests open a
 * fresh stream for each case through Opened inside one temporary directory.
 */
#include "io/base.h"
#include "io/except.h"
#include "io/memory.h"
#include "tests/io/stream_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

namespace {
namespace base_test {

namespace {

using namespace Qel::IO;
using QelTest::CountingStream;

// Modes 1, 2 and 3 name read, write and both. Zero and values outside those, such as 5 or 16, are
// named "generic".
struct AccessCase { int mode; const char *want; };
const AccessCase access_cases[] = {
  {0, "generic"}, {1, "read"}, {2, "write"}, {3, "read-write"}, {5, "generic"}, {16, "generic"},
};

TEST(IOExceptions, InvalidAccessNamesTheRefusedMode) {
  for (const auto &c : access_cases) {
    invalid_access e(static_cast<Mode>(c.mode));
    EXPECT_STREQ(e.what(), c.want) << c.mode;
  }
  static_assert(std::is_base_of_v<std::logic_error, invalid_access>);
}

struct SeekCase { SeekOffset offset; int origin; const char *want; };
// BEGIN offsets print bare, even negative ones. CURRENT and END offsets always carry a sign, so
// zero prints "CUR+0". An unknown origin prints as SeekType(n) in decimal, and the offset is left
// out.
const SeekCase seek_cases[] = {
  {7, BEGIN, "7"},
  {-5, BEGIN, "-5"},
  {1234, BEGIN, "1234"},
  {std::numeric_limits<SeekOffset>::max(), BEGIN, "9223372036854775807"},  // 2^63 - 1
  {std::numeric_limits<SeekOffset>::min(), BEGIN, "-9223372036854775808"},
  {-3, CURRENT, "CUR-3"},
  {16, CURRENT, "CUR+16"},
  {0, CURRENT, "CUR+0"},
  {-10, END, "END-10"},
  {4, END, "END+4"},
  {1234, 9, "SeekType(9)"},
  {0, -1, "SeekType(-1)"},
};

TEST(IOExceptions, BadSeekShowsOffsetAndOrigin) {
  for (const auto &c : seek_cases) {
    bad_seek e(c.offset, static_cast<SeekType>(c.origin));
    EXPECT_STREQ(e.what(), c.want) << c.offset << " " << c.origin;
  }
}

TEST(IOExceptions, FileErrorsCarryTheName) {
  EXPECT_STREQ(file_not_found("a/b.png").what(), "a/b.png");
  EXPECT_STREQ(file_already_exists("x.dat").what(), "x.dat");
  static_assert(std::is_base_of_v<std::runtime_error, file_not_found>);
  static_assert(std::is_base_of_v<std::runtime_error, file_already_exists>);
  static_assert(std::is_base_of_v<std::runtime_error, bad_seek>);
}

// require_access returns the overlap between the requested and the allowed directions, so
// READ_WRITE on a read-only stream gives READ. A request with no overlap throws invalid_access
// naming the refused mode, and get and put check access the same way.
TEST(Base, RequireAccessPassesOnAnySharedDirection) {
  CountingStream in("", READ);
  EXPECT_EQ(in.require_access(READ_WRITE), READ);
  EXPECT_EQ(in.require_access(READ), READ);
  try {
    in.require_access(WRITE);
    FAIL() << "write allowed on a read-only stream";
  } catch (const invalid_access &e) {
    EXPECT_STREQ(e.what(), "write");
  }
  CountingStream out("", WRITE);
  EXPECT_THROW(out.get(), invalid_access);
  EXPECT_THROW(in.put('x'), invalid_access);
}

struct LineCase { const char *name; std::string bytes; std::vector<std::string> lines; };
const LineCase line_cases[] = {
  {"two lines, the last unended", "ab\ncd", {"ab", "cd"}},
  {"a lone newline", "\n", {""}},
  {"empty", "", {}},
  {"empty lines kept", "\n\nx\n", {"", "", "x"}},
  {"longer than any buffer", std::string(20, 'q') + "\nr", {std::string(20, 'q'), "r"}},
  {"high bytes", "\xff\xfe\n", {"\xff\xfe"}},
};

// Each case runs on every stream kind. line starts as "junk" so the test shows that the final,
// failing getline leaves it empty. The 20-byte line checks lines that are longer than a stream's
// buffer.
TEST(Base, GetlineDropsNewlinesAndEndsWithFalse) {
  QelTest::TempDir dir;
  for (auto kind : QelTest::all_kinds) {
    for (const auto &c : line_cases) {
      QelTest::Opened opened(kind, c.bytes, dir);
      Base &s = opened.top();
      std::vector<std::string> got;
      std::string line = "junk";
      while (s.getline(line))
        got.push_back(line);
      EXPECT_EQ(got, c.lines) << QelTest::kind_name(kind) << ": " << c.name;
      EXPECT_EQ(line, "") << QelTest::kind_name(kind) << ": " << c.name;
      EXPECT_TRUE(s.at_end()) << QelTest::kind_name(kind) << ": " << c.name;
      EXPECT_FALSE(s.getline(line)) << QelTest::kind_name(kind) << ": " << c.name;
    }
  }
}

// get returns bytes as 0-255, so 0xff is 255 and cannot be confused with the -1 that marks the
// end. at_end turns true only once a get hits the end, and the second -1 does not announce the end
// again.
TEST(Base, GetReturnsBytesAsUnsignedAndMinusOneAtTheEnd) {
  QelTest::TempDir dir;
  for (auto kind : QelTest::all_kinds) {
    QelTest::Opened opened(kind, std::string("\xff\0\x80", 3), dir);
    Base &s = opened.top();
    int ends = 0;
    s.signal_reached_end.connect([&] { ++ends; });
    EXPECT_EQ(s.get(), 255) << QelTest::kind_name(kind);
    EXPECT_EQ(s.get(), 0) << QelTest::kind_name(kind);
    EXPECT_EQ(s.get(), 128) << QelTest::kind_name(kind);
    EXPECT_FALSE(s.at_end()) << QelTest::kind_name(kind);
    EXPECT_EQ(s.get(), -1) << QelTest::kind_name(kind);
    EXPECT_EQ(s.get(), -1) << QelTest::kind_name(kind);
    EXPECT_TRUE(s.at_end()) << QelTest::kind_name(kind);
    EXPECT_EQ(ends, 1) << QelTest::kind_name(kind);
  }
}

// A second mark_end does not announce again. Seeking back to the beginning clears the end flag.
TEST(Base, MarkEndAnnouncesOnce) {
  CountingStream s;
  int ends = 0;
  s.signal_reached_end.connect([&] { ++ends; });
  s.mark_end();
  s.mark_end();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(s.at_end());
  s.seek(0, BEGIN);
  EXPECT_FALSE(s.at_end());
}

// The slot deletes a different stream while mem is being destroyed, and the signal must fire
// exactly once.
TEST(Base, DestructionAnnouncesOnceAndSlotsMayDeleteOtherStreams) {
  // The way a pack source releases the file under a slice.
  auto *below = new CountingStream("abc");
  auto *mem = new Memory("xy", 2);
  int destroyed = 0;
  mem->signal_destroyed.connect([&] {
    ++destroyed;
    delete below;
  });
  delete mem;
  EXPECT_EQ(destroyed, 1);
}

// An EventObject with no real I/O and an empty handle. It records the mask handed to
// after_dispatch on each dispatch.
class Poller : public EventObject {
public:
  void set_block(bool) override {}
  void set_inherit(bool) override {}
  std::size_t do_write(const char *, std::size_t) override { return 0; }
  std::size_t do_read(char *, std::size_t) override { return 0; }
  const NativeHandle &get_handle(Mode) override { return handle; }
  const NativeHandle &get_wait_handle() override { return handle; }
  std::vector<int> dispatched;

protected:
  void after_dispatch(EventMask mask) override { dispatched.push_back(mask); }

private:
  NativeHandle handle;
};

// From the masks recorded, E_INPUT is 1 and E_HANGUP is 16. The input bit emits input_ready and
// the hang-up bit emits reached_end, so 17 emits both. after_dispatch receives the whole mask each
// time, after the signals.
TEST(EventObject, DispatchEmitsPerBitThenHandsOver) {
  Poller p;
  int inputs = 0, ends = 0;
  std::vector<int> masks;
  p.signal_input_ready.connect([&] { ++inputs; });
  p.signal_reached_end.connect([&] { ++ends; });
  p.signal_event_mask_changed.connect([&](EventMask m) { masks.push_back(m); });
  EXPECT_EQ(p.get_event_mask(), E_NONE);
  p.set_event_mask(E_INPUT);
  EXPECT_EQ(p.get_event_mask(), E_INPUT);
  EXPECT_EQ(masks, std::vector<int>{1});

  p.dispatch_events(E_INPUT);
  EXPECT_EQ(inputs, 1);
  EXPECT_EQ(ends, 0);
  p.dispatch_events(E_HANGUP);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(p.at_end());  // a hang-up announces the end without setting the flag
  p.dispatch_events(static_cast<EventMask>(17));
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(p.dispatched, (std::vector<int>{1, 16, 17}));
}

// The other thread must block while this scope holds the lock. The 50 ms sleep gives it time to
// try. Once the scope ends the lock is released, and after join the thread must have got in.
TEST(Base, LockGuardExcludesOtherThreads) {
  CountingStream s;
  std::atomic<bool> entered = false;
  std::thread other;
  {
    Base::LockGuard lock(s);
    other = std::thread([&] {
      Base::LockGuard inner(s);
      entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  }
  other.join();
  EXPECT_TRUE(entered);
}

// A default handle holds -1 and tests false. set(0) makes it test true, since 0 is a real
// descriptor, and a copy holds the same number.
TEST(NativeHandle, HoldsNoDescriptorUntilSet) {
  NativeHandle h;
  EXPECT_FALSE(h);
  EXPECT_EQ(h.get(), -1);
  h.set(0);
  EXPECT_TRUE(h);
  NativeHandle copy = h;
  EXPECT_EQ(copy.get(), 0);
}

}  // namespace

}  // namespace base_test
}  // namespace
