/*
 * Checks GL::Buffer: storage is given once, writes are range-checked, sub_data and mapped writes
 * reach GL (read back with read_buffer), mapping is exclusive, and an AsyncTransfer keeps the
 * buffer mapped while it lives. Tests tied to one GL path skip unless rerun. BufferPaths reruns
 * them for each entry of QelTest::gl_paths whose disabled value is set, and for a path without
 * unmap. It also traces one test to count its glBindBuffer and glBufferSubData calls.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/buffer.h"
#include "gl/except.h"
#include "tests/gl/core/buffer_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace buffer_test {

namespace GL = Qel::GL;

namespace {

class BufferTest: public QelTest::GLTest { };

// Fills n bytes counting up from first and wraps past 255. For example, (32, 100) gives 100
// through 131.
std::vector<unsigned char> counting_bytes(std::size_t n, unsigned char first = 0) {
  std::vector<unsigned char> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// The -1 start value shows up if the query writes nothing.
GLint array_buffer_binding() {
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  return bound;
}

}  // namespace

// Zero size is invalid_argument. Repeating the same size is accepted and keeps the first usage,
// STATIC, even though DYNAMIC is passed. A different size throws incompatible_data.
TEST_F(BufferTest, StorageIsGivenOnce) {
  GL::Buffer buffer;
  EXPECT_NE(buffer.get_id(), 0u);
  EXPECT_THROW(buffer.storage(0, GL::STATIC), std::invalid_argument);
  buffer.storage(64, GL::STATIC);
  buffer.storage(64, GL::DYNAMIC);
  EXPECT_EQ(buffer.get_size(), 64u);
  EXPECT_EQ(buffer.get_usage(), GL::STATIC);
  try {
    buffer.storage(128, GL::STATIC);
    ADD_FAILURE() << "a second size was accepted";
  } catch (const GL::incompatible_data &e) {
    EXPECT_STREQ(e.what(), "Buffer::storage");
  }
}

// Before storage exists, writing and mapping are invalid_operation. Against 16 bytes a range fits
// only if it ends at or before 16, so {16, 0} fits and {17, 0} does not. {8, ~0ull}, whose end
// would overflow 64 bits, must be refused too. sub_data_async(10, 7) ends at 17.
TEST_F(BufferTest, WritersCheckTheirRange) {
  GL::Buffer buffer;
  unsigned char bytes[17] = {};
  EXPECT_THROW(buffer.sub_data(0, 1, bytes), GL::invalid_operation);
  EXPECT_THROW(buffer.map(), GL::invalid_operation);
  buffer.storage(16, GL::STATIC);
  struct RangeCase { std::uint64_t offset, size; bool fits; };
  const RangeCase cases[] = {
    {0, 16, true}, {16, 0, true}, {1, 16, false}, {16, 1, false}, {17, 0, false}, {8, ~0ull, false},
  };
  for (const RangeCase &c: cases) {
    if (c.fits) {
      EXPECT_NO_THROW(buffer.sub_data(c.offset, c.size, bytes)) << c.offset << " " << c.size;
    } else {
      try {
        buffer.sub_data(c.offset, c.size, bytes);
        ADD_FAILURE() << c.offset << " " << c.size << " was accepted";
      } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Buffer::sub_data");
      }
    }
  }
  EXPECT_THROW(buffer.sub_data_async(10, 7), std::out_of_range);
}

TEST_F(BufferTest, RequireSizeNamesBothSizes) {
  GL::Buffer buffer;
  buffer.storage(100, GL::STATIC);
  EXPECT_NO_THROW(buffer.require_size(100));
  try {
    buffer.require_size(120);
    ADD_FAILURE();
  } catch (const GL::buffer_too_small &e) {
    EXPECT_STREQ(e.what(), "buffer has 100 bytes; 120 required");
  }
}

TEST_F(BufferTest, SubDataReachesGL) {
  GL::Buffer buffer;
  buffer.storage(32, GL::STATIC);
  std::vector<unsigned char> expected = counting_bytes(32, 100);
  buffer.sub_data(expected.data());
  buffer.sub_data(4, 3, "xyz");
  std::memcpy(expected.data() + 4, "xyz", 3);
  EXPECT_EQ(QelTest::read_buffer(buffer), expected);
}

// Unmapping an unmapped buffer throws, and so does a second map. The 8 bytes copied are the seven
// letters of "mapped!" plus the terminating zero.
TEST_F(BufferTest, MappingIsExclusive) {
  GL::Buffer buffer;
  buffer.storage(8, GL::DYNAMIC);
  EXPECT_THROW(buffer.unmap(), GL::invalid_operation);
  auto *address = static_cast<unsigned char *>(buffer.map());
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(buffer.is_mapped());
  EXPECT_THROW(buffer.map(), GL::invalid_operation);
  std::memcpy(address, "mapped!", 8);
  EXPECT_TRUE(buffer.unmap());
  EXPECT_FALSE(buffer.is_mapped());
  std::vector<unsigned char> expected(8);
  std::memcpy(expected.data(), "mapped!", 8);
  EXPECT_EQ(QelTest::read_buffer(buffer), expected);
}

// While the transfer lives, the buffer stays mapped and both a second transfer and sub_data are
// refused. Moving the transfer hands the mapping to the new object and leaves the old one with a
// null address. Leaving the scope unmaps, and bytes 4 to 11 then hold the digits.
TEST_F(BufferTest, AsyncTransferKeepsTheBufferMappedWhileItLives) {
  GL::Buffer buffer;
  buffer.storage(16, GL::DYNAMIC);
  std::vector<unsigned char> zeros(16);
  buffer.sub_data(zeros.data());
  {
    GL::Buffer::AsyncTransfer transfer = buffer.sub_data_async(4, 8);
    EXPECT_TRUE(buffer.is_mapped());
    try {
      buffer.sub_data_async(0, 1);
      ADD_FAILURE() << "a second transfer was started";
    } catch (const GL::invalid_operation &e) {
      EXPECT_STREQ(e.what(), "Buffer::map");
    }
    try {
      buffer.sub_data(0, 1, "x");
      ADD_FAILURE() << "a mapped buffer was written";
    } catch (const GL::invalid_operation &e) {
      EXPECT_STREQ(e.what(), "Buffer::sub_data");
    }
    // The address is the buffer's first byte; the writer adds the offset.
    auto *start = static_cast<unsigned char *>(transfer.get_address());
    std::memcpy(start + transfer.get_offset(), "12345678", 8);
    GL::Buffer::AsyncTransfer moved = std::move(transfer);
    EXPECT_EQ(transfer.get_address(), nullptr);
    EXPECT_EQ(moved.get_address(), start);
  }
  EXPECT_FALSE(buffer.is_mapped());
  std::vector<unsigned char> expected(16);
  std::memcpy(expected.data() + 4, "12345678", 8);
  EXPECT_EQ(QelTest::read_buffer(buffer), expected);
}

// Assigning a new transfer finishes the one it replaces, so the first buffer is unmapped before
// the second stays mapped.
TEST_F(BufferTest, MoveAssignmentCompletesTheTransferItReplaces) {
  GL::Buffer first, second;
  first.storage(4, GL::DYNAMIC);
  second.storage(4, GL::DYNAMIC);
  GL::Buffer::AsyncTransfer transfer = first.sub_data_async(0, 4);
  transfer = second.sub_data_async(0, 4);
  EXPECT_FALSE(first.is_mapped());
  EXPECT_TRUE(second.is_mapped());
}

// The bound path's scratch record: a buffer edited twice is bound once, and destroying
// it unbinds it.
TEST_F(BufferTest, ScratchBindingOnTheBoundPath) {
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in BufferPaths";
  // Meaningful only on the bound path, so the test requires direct state access to be absent.
  ASSERT_FALSE(GL::ARB_direct_state_access);
  auto &device = QelTest::gl_device();
  auto buffer = std::make_unique<GL::Buffer>();
  buffer->storage(8, GL::STATIC);
  buffer->sub_data(0, 4, "abcd");
  // After an edit, the device records the buffer as its scratch buffer and leaves it bound to
  // GL_ARRAY_BUFFER. Destroying the buffer clears the record and the binding.
  EXPECT_EQ(device.scratch_buffer, buffer.get());
  EXPECT_EQ(array_buffer_binding(), static_cast<GLint>(buffer->get_id()));
  buffer.reset();
  EXPECT_EQ(device.scratch_buffer, nullptr);
  EXPECT_EQ(array_buffer_binding(), 0);
}

TEST_F(BufferTest, TwoEditsOfOneBuffer) {
  GL::Buffer a, b;
  a.storage(8, GL::STATIC);
  b.storage(8, GL::STATIC);
  a.sub_data(0, 4, "abcd");
  a.sub_data(4, 4, "efgh");
  b.sub_data(0, 4, "ijkl");
  std::vector<unsigned char> expected(8);
  std::memcpy(expected.data(), "abcdefgh", 8);
  EXPECT_EQ(QelTest::read_buffer(a), expected);
}

// Runs only under the "no-unmap" path. There map throws, naming GL_OES_mapbuffer, and the buffer
// stays unmapped.
TEST_F(BufferTest, MappingWithoutUnmapIsRefused) {
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in BufferPaths";
  GL::Buffer buffer;
  buffer.storage(8, GL::STATIC);
  try {
    buffer.map();
    ADD_FAILURE() << "mapped without a way to unmap";
  } catch (const GL::unsupported_extension &e) {
    EXPECT_STREQ(e.what(), "GL_OES_mapbuffer");
  }
  EXPECT_FALSE(buffer.is_mapped());
}

TEST(BufferPaths, ReadbackOnEveryPath) {
  // The filter's negative part leaves out the test that expects mapping to be refused, since these
  // paths expect mapping to work.
  for (const QelTest::GLPath &path: QelTest::gl_paths)
    if (*path.disabled)
      QelTest::rerun_tests("BufferTest.*:-BufferTest.MappingWithoutUnmapIsRefused", path);
}

TEST(BufferPaths, MapWithoutDirectStateAccessNeedsUnmap) {
  QelTest::GLPath path{"no-unmap", "GL_ARB_direct_state_access GL_OES_mapbuffer"};
  QelTest::rerun_tests("BufferTest.MappingWithoutUnmapIsRefused", path);
}

TEST(BufferPaths, TwoEditsOfOneBufferBindItOnce) {
  auto calls = QelTest::trace_tests("BufferTest.TwoEditsOfOneBuffer", QelTest::bound_path());
  // The storage of a and of b, a for its two edits, b for its edit, and 0 when b, the
  // scratch buffer, is deleted: five; a binding per edit would make six.
  EXPECT_EQ(QelTest::count_calls(calls, "glBindBuffer(target = GL_ARRAY_BUFFER"), 5);
  // The single unbind comes from deleting b.
  EXPECT_EQ(QelTest::count_calls(calls, "glBindBuffer(target = GL_ARRAY_BUFFER, buffer = 0)"), 1);
  // One glBufferSubData per edit: two for a, one for b.
  EXPECT_EQ(QelTest::count_calls(calls, "glBufferSubData("), 3);
}

}  // namespace buffer_test
}  // namespace
