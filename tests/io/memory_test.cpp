/*
 * Exercises Memory, a stream over a caller's byte range with no descriptor behind it. The tests
 * cover line reading up to the range's end, seeks that must stay inside the range even for extreme
 * offsets, reads and writes cut short at the end, refusal of the direction the mode lacks, and
 * refusal of descriptor operations.
 */
#include "io/except.h"
#include "io/memory.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {
namespace memory_test {

namespace {

using namespace Qel::IO;

TEST(Memory, TwoBytesWithoutNewline) {
  const char data[] = {'a', 'b'};
  Memory m(data, data + 2);
  std::string line;
  // The last line is returned even without a newline. Only the next call returns false and sets
  // the end flag.
  EXPECT_TRUE(m.getline(line));
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(m.getline(line));
  EXPECT_TRUE(m.at_end());
  try {
    m.seek(3, BEGIN);
    FAIL() << "seek past the end allowed";
  } catch (const bad_seek &e) {
    // A BEGIN seek reports just the offset, with no origin prefix.
    EXPECT_STREQ(e.what(), "3");
  }
  EXPECT_EQ(m.seek(0, END), 2);
  EXPECT_FALSE(m.at_end());  // a successful seek clears the end
}

struct MemSeekCase { SeekOffset offset; SeekType origin; SeekOffset want; };
// From position 4 of a 10-byte range; -1 wants bad_seek.
const MemSeekCase mem_seeks[] = {
  {0, BEGIN, 0}, {10, BEGIN, 10}, {11, BEGIN, -1}, {-1, BEGIN, -1},
  {-4, CURRENT, 0}, {-5, CURRENT, -1}, {6, CURRENT, 10}, {7, CURRENT, -1},
  {0, END, 10}, {-10, END, 0}, {-11, END, -1}, {1, END, -1},
  {std::numeric_limits<SeekOffset>::max(), CURRENT, -1},
  {std::numeric_limits<SeekOffset>::min(), CURRENT, -1},
  {std::numeric_limits<SeekOffset>::max(), END, -1},
  {std::numeric_limits<SeekOffset>::min(), END, -1},
  {std::numeric_limits<SeekOffset>::min(), BEGIN, -1},
};

// Every case starts from a fresh Memory at position 4, and a failing seek must leave it there. For
// example, {-4, CURRENT} gives 4 - 4 = 0 and succeeds, while {7, CURRENT} gives 11, past 10, and
// throws. The extreme offsets must also be refused instead of wrapping around.
TEST(Memory, SeeksStayInsideTheRange) {
  const char data[] = "0123456789";
  for (const auto &c : mem_seeks) {
    Memory m(data, 10);
    m.seek(4, BEGIN);
    if (c.want < 0) {
      EXPECT_THROW(m.seek(c.offset, c.origin), bad_seek) << c.offset << " " << c.origin;
      EXPECT_EQ(m.tell(), 4);
    } else {
      EXPECT_EQ(m.seek(c.offset, c.origin), c.want) << c.offset << " " << c.origin;
      EXPECT_EQ(m.tell(), c.want);
    }
  }
  Memory m(data, 10);
  // 3 is no SeekType, and the refusal names Memory::seek.
  EXPECT_THROW(m.seek(0, static_cast<SeekType>(3)), std::invalid_argument);
  try {
    m.seek(0, static_cast<SeekType>(3));
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Memory::seek");
  }
}

TEST(Memory, ReadsAndWritesStopAtTheEnd) {
  char buf[5] = {};
  Memory m(buf, 5, READ_WRITE);
  // In 5 bytes, "abc" fits whole, only "de" of "defg" fits, and nothing more.
  EXPECT_EQ(m.do_write("abc", 3), 3u);
  EXPECT_EQ(m.do_write("defg", 4), 2u);
  EXPECT_EQ(m.do_write("h", 1), 0u);
  EXPECT_EQ(m.put('h'), 0u);
  EXPECT_FALSE(m.at_end());  // writing never marks the end
  EXPECT_EQ(std::string(buf, 5), "abcde");
  // A write at position 1 overwrites in place, leaving the position at 2, so the read returns
  // "cde".
  m.seek(1, BEGIN);
  EXPECT_EQ(m.put('X'), 1u);
  char out[8];
  EXPECT_EQ(m.do_read(out, 8), 3u);
  EXPECT_EQ(std::string(out, 3), "cde");
  EXPECT_EQ(m.do_read(out, 8), 0u);
  EXPECT_TRUE(m.at_end());
  EXPECT_EQ(std::string(buf, 5), "aXcde");
}

TEST(Memory, ReadOnlyRangesRefuseWrites) {
  // A range of const bytes opens as READ only.
  Memory m("abc", 3);
  EXPECT_EQ(m.get_mode(), READ);
  try {
    m.do_write("x", 1);
    FAIL();
  } catch (const invalid_access &e) {
    EXPECT_STREQ(e.what(), "write");
  }
  EXPECT_THROW(m.put('x'), invalid_access);
  char buf[3];
  // A write-only range refuses both get and getline.
  Memory w(buf, 3, WRITE);
  EXPECT_THROW(w.get(), invalid_access);
  std::string line;
  EXPECT_THROW(w.getline(line), invalid_access);
}

struct UnsupportedCase { const char *want; void (*call)(Memory &); };
const UnsupportedCase memory_unsupported[] = {
  {"Memory::set_block", [](Memory &m) { m.set_block(true); }},
  {"Memory::set_inherit", [](Memory &m) { m.set_inherit(true); }},
  {"Memory::get_handle", [](Memory &m) { m.get_handle(READ); }},
};

TEST(Memory, HasNoDescriptor) {
  // Even an empty range refuses set_block, set_inherit and get_handle, and names Memory in each
  // message.
  Memory m("", std::size_t(0));
  for (const auto &c : memory_unsupported) {
    try {
      c.call(m);
      FAIL() << c.want;
    } catch (const Qel::unsupported &e) {
      EXPECT_STREQ(e.what(), c.want);
    }
  }
}

}  // namespace

}  // namespace memory_test
}  // namespace
