/*
 * Tests for Qel::IO::Buffered over a CountingStream that records the size of every read and write
 * reaching it. This lets each test check exactly when and how much the buffer passes down. The
 * tests cover the rules for holding writes, the refill policy for reads, switching direction,
 * flushing when the stream beneath moves, partial and failed flushes, flushing on destruction,
 * access limits, getline across refills and the descriptor calls Buffered refuses.
 */
#include "io/buffered.h"
#include "io/except.h"
#include "tests/io/stream_helpers.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace buffered_test {

namespace {

using namespace Qel::IO;
using QelTest::CountingStream;
using Sizes = std::vector<std::size_t>;

// do_write holds data only while the total stays below the buffer size. Reaching the size writes
// out what is held first, and a write of a whole buffer or more then bypasses the buffer.
TEST(Buffered, HoldsOutputStrictlyBelowItsSize) {
  CountingStream below;
  Buffered b(below, 8);
  EXPECT_EQ(b.do_write("1234567", 7), 7u);
  EXPECT_EQ(below.writes, Sizes{});
  EXPECT_EQ(b.buffered_size(), 7u);
  // 7 + 1 reaches the size: the 7 go first, the new byte stays.
  EXPECT_EQ(b.do_write("8", 1), 1u);
  EXPECT_EQ(below.writes, Sizes{7});
  EXPECT_EQ(b.buffered_size(), 1u);
  // A write of the buffer size passes straight through after the flush.
  EXPECT_EQ(b.do_write("abcdefgh", 8), 8u);
  EXPECT_EQ(below.writes, (Sizes{7, 1, 8}));
  EXPECT_EQ(b.buffered_size(), 0u);
  EXPECT_EQ(below.data, "12345678abcdefgh");
  EXPECT_EQ(b.get_direction(), WRITE);
}

// Unlike do_write, put may fill all 8 bytes. The ninth byte writes out the full 8 and is held
// alone, and flush sends it on.
TEST(Buffered, PutMayFillTheBufferCompletely) {
  CountingStream below;
  Buffered b(below, 8);
  for (char c : std::string("abcdefgh"))
    EXPECT_EQ(b.put(c), 1u);
  EXPECT_EQ(below.writes, Sizes{});
  EXPECT_EQ(b.buffered_size(), 8u);
  EXPECT_EQ(b.put('i'), 1u);
  EXPECT_EQ(below.writes, Sizes{8});
  EXPECT_EQ(b.buffered_size(), 1u);
  b.flush();
  EXPECT_EQ(below.data, "abcdefghi");
}

// The first read of 3 refills 8 bytes and keeps 5. The read of 10 takes those 5, refills 8, takes
// 5 more and keeps 3. The read of 20 takes the 3 held bytes; the 17 still wanted are at least a
// buffer, so they are read directly, and only 4 remain below. The end is not known until a later
// refill returns nothing.
TEST(Buffered, RefillsAtMostOncePerRead) {
  CountingStream below("abcdefghijklmnopqrst");  // 20 bytes
  Buffered b(below, 8);
  char buf[32];
  EXPECT_EQ(b.do_read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(below.reads, Sizes{8});
  // 5 held, then a second refill of 8 of which 5 are taken.
  EXPECT_EQ(b.do_read(buf, 10), 10u);
  EXPECT_EQ(std::string(buf, 10), "defghijklm");
  EXPECT_EQ(below.reads, (Sizes{8, 8}));
  EXPECT_EQ(b.buffered_size(), 3u);
  // 3 held; the 17 still wanted are at least a buffer, so they go straight in.
  EXPECT_EQ(b.do_read(buf, 20), 7u);
  EXPECT_EQ(std::string(buf, 7), "nopqrst");
  EXPECT_EQ(below.reads, (Sizes{8, 8, 17}));
  EXPECT_FALSE(b.at_end());
  EXPECT_EQ(b.do_read(buf, 1), 0u);
  EXPECT_EQ(below.reads, (Sizes{8, 8, 17, 8}));
  EXPECT_TRUE(b.at_end());
}

TEST(Buffered, ReadsByteByByteThroughWholeRefills) {
  CountingStream below("abcdefghijk");
  Buffered b(below, 4);
  std::string got;
  for (int c; (c = b.get()) != -1;)
    got += static_cast<char>(c);
  EXPECT_EQ(got, "abcdefghijk");
  EXPECT_EQ(below.reads, (Sizes{4, 4, 4, 4}));  // 4 + 4 + 3, then the empty one
  EXPECT_TRUE(b.at_end());
}

// get refilled 4 bytes, so the stream beneath is at position 4.
TEST(Buffered, ChangingDirectionWritesOutOrDrops) {
  CountingStream below("abcdefghij");
  Buffered b(below, 4);
  EXPECT_EQ(b.get(), 'a');
  EXPECT_EQ(below.pos, 4u);
  // The read-ahead is dropped and the stream beneath is not moved back.
  b.do_write("XY", 2);
  EXPECT_EQ(b.get_direction(), WRITE);
  EXPECT_EQ(below.writes, Sizes{});
  EXPECT_EQ(b.get(), 'g');  // the XY went out at 4 first
  EXPECT_EQ(below.data, "abcdXYghij");
}

// Seeking the stream beneath makes Buffered write out its 3 held bytes at the old position before
// the move takes effect.
TEST(Buffered, FlushesWhenTheStreamBeneathAnnouncesAMove) {
  CountingStream below;
  Buffered b(below, 16);
  b.do_write("abc", 3);
  below.seek(0, BEGIN);
  EXPECT_EQ(below.writes, Sizes{3});
  EXPECT_EQ(below.data, "abc");
  EXPECT_EQ(b.buffered_size(), 0u);
}

// write_limit caps how much each write below accepts, 3 bytes here. Flush keeps writing the
// remainder, first 7 requested, then 4, then 1, until all of it is taken.
TEST(Buffered, FlushKeepsWritingWhileTheStreamBeneathTakesSome) {
  CountingStream below;
  below.write_limit = 3;
  Buffered b(below, 8);
  b.do_write("abcdefg", 7);
  b.flush();
  EXPECT_EQ(below.writes, (Sizes{7, 4, 1}));
  EXPECT_EQ(below.data, "abcdefg");
}

// write_budget lets only 5 bytes through in total. Once a write below takes nothing, flush throws
// and the last 2 bytes are lost.
TEST(Buffered, FlushFailsWhenTheStreamBeneathTakesNothingMore) {
  CountingStream below;
  below.write_budget = 5;
  Buffered b(below, 8);
  b.do_write("abcdefg", 7);
  try {
    b.flush();
    FAIL() << "short flush went unnoticed";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "Couldn't flush all data");
  }
  EXPECT_EQ(below.data, "abcde");
  EXPECT_EQ(b.buffered_size(), 0u);  // the rest is dropped, not retried forever
}

// The destructor writes out held data. With a budget of 0 the failed flush does not throw out of
// the destructor, and the bytes are lost.
TEST(Buffered, DestructionWritesOutAndSwallowsFailure) {
  CountingStream ok;
  {
    Buffered b(ok, 8);
    b.do_write("abc", 3);
  }
  EXPECT_EQ(ok.data, "abc");
  CountingStream full;
  full.write_budget = 0;
  {
    Buffered b(full, 8);
    b.do_write("abc", 3);
  }
  EXPECT_EQ(full.data, "");
}

// The buffer takes its mode from the stream beneath: writes on a read-only stream throw
// invalid_access, and reading still works.
TEST(Buffered, RefusesADirectionTheStreamBeneathForbids) {
  CountingStream in("abc", READ);
  Buffered b(in, 8);
  EXPECT_EQ(b.get_mode(), READ);
  try {
    b.do_write("x", 1);
    FAIL() << "write buffered on a read-only stream";
  } catch (const invalid_access &e) {
    EXPECT_STREQ(e.what(), "write");
  }
  EXPECT_THROW(b.put('x'), invalid_access);
  EXPECT_EQ(b.get(), 'a');
  CountingStream out("", WRITE);
  Buffered w(out, 8);
  EXPECT_THROW(w.get(), invalid_access);
}

// With a 4-byte buffer, "cdefgh" spans two refills. The empty line between the two newlines is
// kept.
TEST(Buffered, GetlineTakesLinesFromTheBufferOrAcrossRefills) {
  CountingStream below("ab\ncdefgh\n\nij");
  Buffered b(below, 4);
  std::string line;
  const char *want[] = {"ab", "cdefgh", "", "ij"};
  for (const char *w : want) {
    EXPECT_TRUE(b.getline(line));
    EXPECT_EQ(line, w);
  }
  EXPECT_FALSE(b.getline(line));
}

// Buffered has no descriptor of its own. Each of these calls throws unsupported, with a message
// naming the method.
TEST(Buffered, HasNoDescriptor) {
  CountingStream below;
  Buffered b(below, 8);
  const std::pair<const char *, void (*)(Buffered &)> calls[] = {
    {"Buffered::set_block", [](Buffered &x) { x.set_block(false); }},
    {"Buffered::set_inherit", [](Buffered &x) { x.set_inherit(false); }},
    {"Buffered::get_handle", [](Buffered &x) { x.get_handle(READ); }},
  };
  for (const auto &[want, call] : calls) {
    try {
      call(b);
      FAIL() << want;
    } catch (const Qel::unsupported &e) {
      EXPECT_STREQ(e.what(), want);
    }
  }
}

}  // namespace

}  // namespace buffered_test
}  // namespace
