#include <gtest/gtest.h>
#include <cstring>
#include <stdexcept>
#include <vector>
#include "gl/core/bufferable.h"
#include "gl/except.h"
#include "tests/gl/support/gl_test.h"

namespace GL = Qel::GL;

namespace {

class BufferableTest: public QelTest::GLTest { };

// Bytes of a chosen size and alignment.
class Block: public GL::Bufferable {
public:
  Block(std::size_t n, unsigned a, unsigned char fill = 0): bytes(n, fill), alignment{a} { }

  void resize(std::size_t n) {
    bytes.resize(n);
    update_offsets();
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
  EXPECT_EQ(c.get_required_buffer_size(true), 80u);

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
    Block b(20, 16);
    b.use_buffer(&buffer, &a);
    EXPECT_EQ(c.get_offset(), 48u);
  }
  EXPECT_EQ(c.get_offset(), 16u);
  GL::Buffer other;
  Block stranger(4, 1);
  stranger.use_buffer(&other);
  EXPECT_THROW(c.use_buffer(&buffer, &stranger), std::invalid_argument);
}

TEST_F(BufferableTest, UploadsOnlyChangedDataAndChecksTheSize) {
  GL::Buffer buffer;
  Block a(8, 1, 'a'), b(8, 1, 'b');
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
  a.change_buffer(&bigger);
  EXPECT_EQ(b.get_buffer(), &bigger);
  auto updater = b.create_async_updater();
  updater->upload_data();
  updater.reset();
  EXPECT_FALSE(a.is_dirty());
  EXPECT_FALSE(b.is_dirty());
  EXPECT_FALSE(bigger.is_mapped());
  auto *bytes = static_cast<const char *>(bigger.map());
  EXPECT_EQ(std::string(bytes, 16), "aaaaaaaabbbbbbbb");
  bigger.unmap();
}

TEST_F(BufferableTest, MovedBufferableTakesItsPlace) {
  GL::Buffer buffer;
  Block a(10, 1), b(10, 1), c(10, 1);
  a.use_buffer(&buffer);
  b.use_buffer(&buffer, &a);
  c.use_buffer(&buffer, &b);
  Block moved(std::move(b));
  EXPECT_EQ(b.get_buffer(), nullptr);
  EXPECT_EQ(moved.get_offset(), 10u);
  EXPECT_EQ(a.get_required_buffer_size(), 30u);
}
