/*
 * Exercises Slice, a window of given start and length over another stream, with positions counted
 * from the window's start. The tests cover reading and the end flag inside the window, refusal of
 * negative or overflowing ranges, seek bounds and their error messages, and slices nested inside
 * slices. Several slices can share one stream, and each must keep its own place even when the
 * others move it between calls. Writes are cut at the window's end, the mode comes from the stream
 * beneath, a Buffered layer above is written out when the slice seeks, and the destroyed signal
 * may free the stream beneath.
 */
#include "io/buffered.h"
#include "io/except.h"
#include "io/file.h"
#include "io/memory.h"
#include "io/slice.h"
#include "tests/io/stream_helpers.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {
namespace slice_test {

namespace {

using namespace Qel::IO;

const char digits[] = "0123456789";

// Keeps reading chunks until a read returns 0, so the stream ends with its end flag set.
std::string read_all(Base &s, std::size_t chunk = 3) {
  std::string out;
  char buf[64];
  while (std::size_t n = s.do_read(buf, chunk))
    out.append(buf, n);
  return out;
}

TEST(Slice, ReadsItsRangeOnly) {
  Memory mem(digits, 10);
  Slice s(mem, 2, 5);
  EXPECT_EQ(s.get_mode(), READ);
  // Start 2 and length 5 cover "23456". Once past them, get gives -1 and tell reports the relative
  // position 5.
  EXPECT_EQ(read_all(s), "23456");
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(s.get(), -1);
  EXPECT_EQ(s.tell(), 5);
}

TEST(Slice, OfLengthZeroIsAtItsEnd) {
  Memory mem(digits, 10);
  Slice s(mem, 4, 0);
  char c;
  // A zero-length slice reaches its end on the first read.
  EXPECT_EQ(s.do_read(&c, 1), 0u);
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(s.get(), -1);
}

TEST(Slice, ZeroByteReadBeforeTheEndIsNoEnd) {
  Memory mem(digits, 10);
  Slice s(mem, 4, 3);
  char c;
  // A zero-byte request before the end does not set the end flag.
  EXPECT_EQ(s.do_read(&c, 0), 0u);
  EXPECT_FALSE(s.at_end());
}

TEST(Slice, RefusesNegativeOrUnreachableRanges) {
  Memory mem(digits, 10);
  const SeekOffset max = std::numeric_limits<SeekOffset>::max();
  // Rejected: a negative start, a negative length, and any start plus length that overflows
  // SeekOffset.
  const SeekOffset bad[][2] = {{-1, 3}, {0, -1}, {max, 1}, {1, max}};
  for (const auto &b : bad) {
    try {
      Slice s(mem, b[0], b[1]);
      FAIL() << b[0] << " " << b[1];
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Slice::Slice");
    }
  }
  // max + 0 does not overflow, so an empty range there is accepted.
  Slice whole(mem, max, 0);  // an empty range at the very end is still a range
}

struct SliceSeekCase { SeekOffset offset; SeekType origin; SeekOffset want; const char *error; };
// A slice of 5 bytes at 2, from position 1.
const SliceSeekCase slice_seeks[] = {
  {5, BEGIN, 5, nullptr},
  {6, BEGIN, -1, "6"},
  {-1, BEGIN, -1, "-1"},
  {-1, CURRENT, 0, nullptr},
  {-2, CURRENT, -1, "CUR-2"},
  {4, CURRENT, 5, nullptr},
  {0, END, 5, nullptr},
  {-5, END, 0, nullptr},
  {1, END, -1, "END+1"},
  {std::numeric_limits<SeekOffset>::max(), CURRENT, -1, "CUR+9223372036854775807"},
  {std::numeric_limits<SeekOffset>::min(), END, -1, "END-9223372036854775808"},
};

// From position 1, a failing seek must keep that place, so get returns digits[2 + 1], which is
// '3'. A successful one returns digits[2 + want], or -1 at the end, 5. For example, {-2, CURRENT}
// gives 1 - 2 = -1 and fails with "CUR-2".
TEST(Slice, SeeksStayInsideTheRange) {
  for (const auto &c : slice_seeks) {
    Memory mem(digits, 10);
    Slice s(mem, 2, 5);
    s.seek(1, BEGIN);
    if (c.error) {
      try {
        s.seek(c.offset, c.origin);
        FAIL() << c.error;
      } catch (const bad_seek &e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      EXPECT_EQ(s.tell(), 1);
      EXPECT_EQ(s.get(), '3');
    } else {
      EXPECT_EQ(s.seek(c.offset, c.origin), c.want) << c.offset << " " << c.origin;
      EXPECT_EQ(s.tell(), c.want);
      EXPECT_EQ(s.get(), c.want < 5 ? digits[2 + c.want] : -1);
    }
  }
  Memory mem(digits, 10);
  Slice s(mem, 2, 5);
  try {
    // 7 is no SeekType, and the refusal names Slice::seek.
    s.seek(0, static_cast<SeekType>(7));
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Slice::seek");
  }
}

TEST(Slice, RereadsFirstLineAfterSeekingBack) {
  const char text[] = "junk\nfirst\nsecond\njunk";
  Memory mem(text, sizeof text - 1);
  // Bytes 5 to 17 are "first\nsecond\n", so the junk on both sides stays outside the window.
  Slice s(mem, 5, 13);
  std::string line;
  while (s.getline(line)) {
  }
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(s.seek(0, BEGIN), 0);
  EXPECT_FALSE(s.at_end());
  EXPECT_TRUE(s.getline(line));
  EXPECT_EQ(line, "first");
}

TEST(Slice, OverASliceCountsFromItsOwnStart) {
  Memory mem(digits, 10);
  Slice inner(mem, 2, 6);   // 234567
  Slice outer(inner, 1, 3);  // 345
  // inner covers digits 2 to 7, and outer takes 3 bytes from inner's 1, giving "345".
  EXPECT_EQ(read_all(outer, 2), "345");
  // From END, -2 is 3 - 2 = 1 inside outer, which holds '4'.
  EXPECT_EQ(outer.seek(-2, END), 1);
  EXPECT_EQ(outer.get(), '4');
  // Moving the inner slice loses the outer one's place, which it then restores.
  inner.seek(0, BEGIN);
  EXPECT_EQ(inner.get(), '2');
  EXPECT_EQ(outer.get(), '5');
}

TEST(Slice, SlicesOverOneMemoryRangeKeepTheirOwnPlaces) {
  Memory mem(digits, 10);
  Slice a(mem, 0, 5), b(mem, 5, 5);
  std::string got;
  for (int i = 0; i < 5; ++i) {
    got += static_cast<char>(a.get());
    got += static_cast<char>(b.get());
  }
  // a and b alternate on the same Memory, so each must restore its own place before reading.
  EXPECT_EQ(got, "0516273849");
}

TEST(Slice, TwoSlicesOverOneBufferedFileReadAlternately) {
  QelTest::TempDir dir;
  std::string content;
  // The character depends on both i % 23 and i / 10000, so a byte taken from the wrong offset
  // shows up.
  for (int i = 0; i < 30000; ++i)
    content += static_cast<char>('A' + i % 23 + i / 10000);
  BufferedFile file(dir.write("pack", content));
  // Both ranges span several buffer loads; each read crosses the other's.
  Slice a(file, 100, 12000), b(file, 15000, 12000);
  std::string got_a, got_b;
  char buf[977];
  // Each round a reads 977 bytes and b reads 13 plus one get, so the file's buffer keeps being
  // pulled between the two ranges.
  while (!a.at_end() || !b.at_end()) {
    if (std::size_t n = a.do_read(buf, sizeof buf))
      got_a.append(buf, n);
    if (std::size_t n = b.do_read(buf, 13))
      got_b.append(buf, n);
    int c = b.get();
    if (c != -1)
      got_b += static_cast<char>(c);
  }
  EXPECT_EQ(got_a, content.substr(100, 12000));
  EXPECT_EQ(got_b, content.substr(15000, 12000));
}

TEST(Slice, WritesNeverExtendTheRange) {
  char buf[] = "..........";
  Memory mem(buf, 10, READ_WRITE);
  Slice s(mem, 3, 4);
  EXPECT_EQ(s.get_mode(), READ_WRITE);
  // Only 4 of the 6 bytes fit in the window at 3. The next put returns 0 and never writes past
  // offset 7.
  EXPECT_EQ(s.do_write("abcdef", 6), 4u);
  EXPECT_EQ(s.put('x'), 0u);
  EXPECT_EQ(std::string(buf, 10), "...abcd...");
  s.seek(1, BEGIN);
  // The put replaces 'b' at slice position 1, so tell is 2.
  EXPECT_EQ(s.put('X'), 1u);
  EXPECT_EQ(std::string(buf, 10), "...aXcd...");
  EXPECT_EQ(s.tell(), 2);
}

TEST(Slice, TakesTheAccessOfTheStreamBeneath) {
  Memory mem(digits, 10);
  Slice s(mem, 0, 10);
  try {
    // A slice over a read-only Memory refuses to write and reports "write".
    s.do_write("x", 1);
    FAIL();
  } catch (const invalid_access &e) {
    EXPECT_STREQ(e.what(), "write");
  }
  QelTest::CountingStream below("abc", static_cast<Mode>(READ | NONBLOCK));
  // Only the access bits pass from below: NONBLOCK is not carried over.
  EXPECT_EQ(Slice(below, 0, 3).get_mode(), READ);
}

TEST(Slice, LayerOverASliceFlushesWhenTheSliceSeeks) {
  char buf[] = "..........";
  Memory mem(buf, 10, READ_WRITE);
  Slice s(mem, 2, 6);
  Buffered layer(s, 4);
  layer.do_write("ab", 2);
  EXPECT_EQ(std::string(buf, 10), "..........");
  // The layer's "ab" goes out at slice position 0, which is buffer offset 2, before the slice
  // moves to 4.
  s.seek(4, BEGIN);  // the layer writes through the slice before it moves
  EXPECT_EQ(std::string(buf, 10), "..ab......");
}

TEST(Slice, HasNoDescriptor) {
  Memory mem(digits, 10);
  Slice s(mem, 0, 10);
  // Slice refuses set_block, set_inherit and get_handle, and names itself in each message.
  const std::pair<const char *, void (*)(Slice &)> calls[] = {
    {"Slice::set_block", [](Slice &x) { x.set_block(false); }},
    {"Slice::set_inherit", [](Slice &x) { x.set_inherit(false); }},
    {"Slice::get_handle", [](Slice &x) { x.get_handle(READ); }},
  };
  for (const auto &[want, call] : calls) {
    try {
      call(s);
      FAIL() << want;
    } catch (const Qel::unsupported &e) {
      EXPECT_STREQ(e.what(), want);
    }
  }
}

TEST(Slice, DestructionMayReleaseTheStreamBeneath) {
  QelTest::TempDir dir;
  auto *file = new BufferedFile(dir.write("pack", "0123456789"));
  auto *s = new Slice(*file, 3, 4);
  // The slot frees the BufferedFile from within the slice's destruction, so the slice must not
  // touch the file after emitting the signal.
  s->signal_destroyed.connect([file] { delete file; });
  EXPECT_EQ(read_all(*s), "3456");
  delete s;  // the sanitizers catch a slot left on the deleted file
}

}  // namespace

}  // namespace slice_test
}  // namespace
