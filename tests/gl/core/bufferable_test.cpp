/*
 * Checks GL::Bufferable through Block, a byte array with a chosen size and alignment. Members
 * chained in one buffer are placed one after another, each offset rounded up to its alignment. The
 * chain stays consistent when a member resizes, joins, is destroyed or is moved. refresh uploads
 * only dirty data and checks the buffer is large enough, and an async updater writes every changed
 * member through one mapping. BufferablePaths traces a run to show that refreshing clean data
 * makes no GL call between two debug markers.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <stdexcept>
#include <vector>
#include "gl/core/bufferable.h"
#include "gl/except.h"
#include "tests/gl/core/buffer_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace bufferable_test {

namespace GL = Qel::GL;

namespace {

class BufferableTest: public QelTest::GLTest { };

// Bytes of a chosen size and alignment.
class Block: public GL::Bufferable {
public:
  Block(std::size_t n, unsigned a, unsigned char fill = 0): bytes(n, fill), alignment{a} { }

  // update_offsets moves the members that follow this one. fill calls mark_dirty so the next
  // upload includes the new bytes.
  void resize(std::size_t n) {
    bytes.resize(n);
    update_offsets();
  }

  void fill(unsigned char c) {
    std::fill(bytes.begin(), bytes.end(), c);
    mark_dirty();
  }

  std::uint64_t get_data_size() const override { return bytes.size(); }
  const void *get_data_pointer() const override { return bytes.data(); }
  unsigned get_alignment() const override { return alignment; }

private:
  std::vector<unsigned char> bytes;
  unsigned alignment;
};

}  // namespace

TEST_F(BufferableTest, ChainMembersFollowEachOtherAligned) {
  GL::Buffer buffer;
  Block a(10, 16), b(20, 16), c(30, 16);
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  c.use_buffer(&buffer, &b);
  // 0 + 10 -> 16; 16 + 20 = 36 -> 48; 48 + 30 = 78.
  EXPECT_EQ(a.get_offset(), 0u);
  EXPECT_EQ(b.get_offset(), 16u);
  EXPECT_EQ(c.get_offset(), 48u);
  EXPECT_EQ(a.get_required_buffer_size(), 78u);
  // With true, 78 becomes 80, the next multiple of 16.
  EXPECT_EQ(c.get_required_buffer_size(true), 80u);

  // a now ends at 20, so b sits at 32 and ends at 52, which puts c at 64.
  a.resize(20);
  EXPECT_EQ(b.get_offset(), 32u);
  EXPECT_EQ(c.get_offset(), 64u);
}

TEST_F(BufferableTest, InsertingAndLeavingKeepTheChainClosed) {
  GL::Buffer buffer;
  Block a(10, 16), c(30, 16);
  a.use_buffer(&buffer);
  c.use_buffer(&buffer, &a);
  {
    // b joins after a, pushing c from 16 to 48. When b is destroyed, c moves back to 16 (10
    // rounded up).
    Block b(20, 16);
    b.use_buffer(&buffer, &a);
    EXPECT_EQ(c.get_offset(), 48u);
  }
  EXPECT_EQ(c.get_offset(), 16u);
  GL::Buffer other;
  Block stranger(4, 1);
  stranger.use_buffer(&other);
  try {
    // A member of another buffer cannot be a predecessor. The call throws and leaves c where it
    // was, so the chain still needs 16 + 30 = 46 bytes.
    c.use_buffer(&buffer, &stranger);
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Bufferable::use_buffer");
  }
  EXPECT_EQ(c.get_buffer(), &buffer);
  EXPECT_EQ(c.get_offset(), 16u);
  EXPECT_EQ(a.get_required_buffer_size(), 46u);
  EXPECT_EQ(stranger.get_required_buffer_size(), 4u);
}

TEST_F(BufferableTest, UploadsOnlyChangedDataAndChecksTheSize) {
  GL::Buffer buffer;
  Block a(8, 1, 'a'), b(8, 1, 'b');
  // upload_data needs a buffer. Then, with alignment 1, b spans bytes 8 to 16, beyond the 12-byte
  // storage, so its refresh throws buffer_too_small and b stays dirty.
  EXPECT_THROW(a.upload_data(0, nullptr), GL::invalid_operation);
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  buffer.storage(12, GL::STATIC);
  a.refresh(0);
  EXPECT_FALSE(a.is_dirty());
  EXPECT_THROW(b.refresh(0), GL::buffer_too_small);
  EXPECT_TRUE(b.is_dirty());

  GL::Buffer bigger;
  bigger.storage(16, GL::STATIC);
  // Changing a's buffer moves the whole chain, so b follows into the bigger buffer.
  a.change_buffer(&bigger);
  EXPECT_EQ(b.get_buffer(), &bigger);
  b.refresh(0);
  a.refresh(0);
  EXPECT_FALSE(a.is_dirty());
  EXPECT_FALSE(b.is_dirty());
  std::vector<std::uint8_t> want(16, 'a');
  std::fill(want.begin() + 8, want.end(), 'b');
  EXPECT_EQ(QelTest::read_buffer(bigger), want);
}

TEST_F(BufferableTest, AsyncUpdaterWritesTheChangedMembersThroughOneMapping) {
  GL::Buffer buffer;
  Block a(3, 1, 'a'), b(4, 4, 'b'), c(2, 2, 'c');
  // An updater needs a buffer.
  EXPECT_THROW(a.create_async_updater(), GL::invalid_operation);
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  c.use_buffer(&buffer, &b);
  buffer.storage(10, GL::STATIC);
  std::vector<std::uint8_t> zeros(10);
  buffer.sub_data(zeros.data());
  // From the middle member: those before and after it follow.
  auto updater = b.create_async_updater();
  EXPECT_TRUE(buffer.is_mapped());
  updater->upload_data();
  updater.reset();
  EXPECT_FALSE(buffer.is_mapped());
  // a at 0, b at 4 (3 rounded up to 4), c at 8.
  EXPECT_EQ(QelTest::read_buffer(buffer), (std::vector<std::uint8_t>{'a', 'a', 'a', 0, 'b', 'b', 'b', 'b', 'c', 'c'}));

  // Only changed members are written: what GL holds elsewhere stays.
  c.fill('z');
  // This writes GL directly. a is clean, so the updater leaves byte 0 as 'x', while the dirty c is
  // rewritten to 'z'.
  buffer.sub_data(0, 1, "x");
  updater = a.create_async_updater();
  updater->upload_data();
  updater.reset();
  EXPECT_EQ(QelTest::read_buffer(buffer), (std::vector<std::uint8_t>{'x', 'a', 'a', 0, 'b', 'b', 'b', 'b', 'z', 'z'}));
}

TEST_F(BufferableTest, MovedBufferableTakesItsPlace) {
  GL::Buffer buffer;
  Block a(10, 1), b(10, 1), c(10, 1);
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  c.use_buffer(&buffer, &b);
  // The moved-from b loses its buffer but keeps its offset 10. The new block takes b's place, so
  // the chain still needs 30 bytes.
  Block moved(std::move(b));
  EXPECT_EQ(b.get_buffer(), nullptr);
  EXPECT_EQ(b.get_offset(), 10u);
  EXPECT_EQ(moved.get_offset(), 10u);
  EXPECT_EQ(a.get_required_buffer_size(), 30u);
  // The neighbours reach the new member: a's growth moves it, and c follows it.
  a.resize(12);
  EXPECT_EQ(moved.get_offset(), 12u);
  EXPECT_EQ(c.get_offset(), 22u);
}

// Traced by BufferablePaths: the markers bracket the refreshes of clean data.
TEST_F(BufferableTest, CleanRefreshesStayOnTheCPU) {
  GL::Buffer buffer;
  Block a(8, 1, 'a'), b(8, 4, 'b');
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  buffer.storage(16, GL::STATIC);
  a.refresh(0);
  b.refresh(0);
  auto marker = reinterpret_cast<PFNGLDEBUGMESSAGEINSERTPROC>(GL::get_proc_address("glDebugMessageInsert"));
  marker(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "clean begin");
  for (unsigned frame = 1; frame <= 10000; ++frame) {
    a.refresh(frame);
    b.refresh(frame);
  }
  marker(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "clean end");
  EXPECT_FALSE(a.is_dirty() || b.is_dirty());
}

TEST(BufferablePaths, CleanRefreshesMakeNoBufferCall) {
  auto calls = QelTest::trace_tests("BufferableTest.CleanRefreshesStayOnTheCPU", QelTest::gl_paths[0]);
  // Looks for the markers in the traced calls. If nothing lies between them, end sits one call
  // after begin; otherwise the message prints the first call that slipped in.
  auto begin = std::find_if(calls.begin(), calls.end(), [](auto &c) { return c.find("clean begin") != c.npos; });
  auto end = std::find_if(begin, calls.end(), [](auto &c) { return c.find("clean end") != c.npos; });
  ASSERT_NE(end, calls.end());
  EXPECT_EQ(end - begin, 1) << *(begin + 1);
  // The two uploads before the markers did reach GL.
  EXPECT_EQ(QelTest::count_calls(std::vector<std::string>(calls.begin(), begin), "BufferSubData("), 2);
}

}  // namespace bufferable_test
}  // namespace
