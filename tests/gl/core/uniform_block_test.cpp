// Storing uniform values into a block's bytes, against a std140 layout made in Python.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "gl/core/uniform_block.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace uniform_block_test {

using namespace Qel::GL;

namespace {

// Empty; it provides the GL context, which the alignment query needs through Device::get_current.
class UniformBlockTest: public QelTest::GLTest { };

// One stored uniform: offset is its byte offset in the block, and the strides are in bytes. count
// is the number of elements passed to store. want is the whole block as floats.
struct StoreCase {
  const char *what;
  DataType type;
  std::int32_t offset;
  std::uint32_t array_size, array_stride, matrix_stride, block_size;
  unsigned count;
  std::vector<float> want;
};

// Rows printed by tests/gl/core/std140_reference.py.
const StoreCase store_cases[] = {
  {"mat3 with matrix stride 16", FLOAT_MAT3, 0, 1, 0, 16, 48, 1, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
  {"mat3 after a vec3", FLOAT_MAT3, 16, 1, 0, 16, 64, 1, {0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
  {"count above the array size", FLOAT, 0, 2, 16, 0, 48, 4, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
  {"float array of stride 16", FLOAT, 0, 3, 16, 0, 48, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
  {"vec4 array stored in one piece", FLOAT_VEC4, 0, 2, 16, 0, 32, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
  {"mat2 array, columns and elements apart", FLOAT_MAT2, 0, 2, 32, 16, 64, 2,
   {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8, 0, 0}},
  {"mat4x2 array, fewer than its size", FLOAT_MAT4x2, 16, 3, 64, 16, 208, 2,
   {0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8, 0, 0, 9, 10, 0, 0, 11, 12, 0, 0, 13, 14, 0, 0,
    15, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// 1, 2, 3...: enough for any case's stored elements, read tightly packed.
std::vector<float> counting_values(std::size_t n) {
  // Values run 1, 2, 3, and so on, so each stored float shows which input element it came from.
  std::vector<float> values(n);
  std::iota(values.begin(), values.end(), 1.0f);
  return values;
}

// Copies the floats' bytes as they lie in memory, so want compares directly with the block's data.
std::vector<std::uint8_t> bytes_of(const std::vector<float> &words) {
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Fills only the size and bind point; a bind point of -1 gives the default-block layout tested
// below.
ProgramReflection::UniformBlockInfo block_info(std::uint32_t data_size, std::int32_t bind_point) {
  ProgramReflection::UniformBlockInfo info;
  info.data_size = data_size;
  info.bind_point = bind_point;
  return info;
}

}  // namespace

TEST_F(UniformBlockTest, StartsZeroedUnplacedAndUnchanged) {
  // A new block holds zeroed data and has no buffer; it is not dirty, and its alignment is the
  // device's uniform_buffer_alignment.
  UniformBlock block(block_info(48, 2));
  EXPECT_EQ(block.get_data(), std::vector<std::uint8_t>(48, 0));
  EXPECT_EQ(block.get_data_size(), 48u);
  EXPECT_EQ(block.get_buffer(), nullptr);
  EXPECT_FALSE(block.is_dirty());
  EXPECT_EQ(block.get_alignment(), Device::get_current().get_info().limits.uniform_buffer_alignment);
}

TEST_F(UniformBlockTest, NamedBlockMembersLandAtTheirStrides) {
  const std::vector<float> values = counting_values(64);
  // store reads the values tightly packed and writes them out at the array and matrix strides. For
  // a mat3 with matrix stride 16, each 3-float column is padded to 16 bytes. A count of 4 on an
  // array of 2 stores only 2 elements.
  for (const StoreCase &c : store_cases) {
    const ProgramReflection::UniformBlockInfo info = block_info(c.block_size, 0);
    ProgramReflection::UniformInfo u;
    u.block = &info;
    u.type = c.type;
    u.location = c.offset;
    u.array_size = c.array_size;
    u.array_stride = c.array_stride;
    u.matrix_stride = c.matrix_stride;
    UniformBlock block(info);
    block.store(u, c.count, values.data());
    EXPECT_EQ(block.get_data(), bytes_of(c.want)) << c.what;
    EXPECT_TRUE(block.is_dirty()) << c.what;
  }
}

TEST_F(UniformBlockTest, DefaultBlockUniformsTakeSixteenBytesPerLocation) {
  const ProgramReflection::UniformBlockInfo info = block_info(64, -1);
  ProgramReflection::UniformInfo u;
  u.block = &info;
  u.type = FLOAT_VEC3;
  u.location = 2;
  UniformBlock block(info);
  const std::vector<float> values = counting_values(3);
  // In the default block each location takes 16 bytes, so location 2 starts at byte 32, which is
  // float 8.
  block.store(u, 1, values.data());
  std::vector<float> want(16, 0.0f);
  want[8] = 1;
  want[9] = 2;
  want[10] = 3;
  EXPECT_EQ(block.get_data(), bytes_of(want));
  EXPECT_TRUE(block.is_dirty());
}

TEST_F(UniformBlockTest, DefaultBlockUniformWithoutLocationChangesNothing) {
  const ProgramReflection::UniformBlockInfo info = block_info(32, -1);
  ProgramReflection::UniformInfo u;
  u.block = &info;
  u.type = FLOAT_VEC4;
  u.location = -1;
  UniformBlock block(info);
  const std::vector<float> values = counting_values(4);
  // A location of -1 stores nothing and leaves the block clean.
  block.store(u, 1, values.data());
  EXPECT_EQ(block.get_data(), std::vector<std::uint8_t>(32, 0));
  EXPECT_FALSE(block.is_dirty());
}

TEST_F(UniformBlockTest, RefusesAPlaceOutsideTheData) {
  const std::vector<float> values = counting_values(16);
  struct Case { std::int32_t bind_point, location; DataType type; std::uint32_t array_size, array_stride; };
  const Case cases[] = {
    {-1, 2, FLOAT_VEC4, 1, 0},   // slot 2 starts at byte 32, the end
    {0, 20, FLOAT_VEC4, 1, 0},   // 20 + 16 > 32
    {0, 0, FLOAT, 3, 16},        // the third element at 32
    {0, -4, FLOAT, 1, 0},
  };
  for (const Case &c : cases) {
    const ProgramReflection::UniformBlockInfo info = block_info(32, c.bind_point);
    ProgramReflection::UniformInfo u;
    u.block = &info;
    u.type = c.type;
    u.location = c.location;
    u.array_size = c.array_size;
    u.array_stride = c.array_stride;
    UniformBlock block(info);
    // Each refusal throws before anything is written, so the block stays clean.
    EXPECT_THROW(block.store(u, c.array_size, values.data()), std::out_of_range) << c.location;
    EXPECT_FALSE(block.is_dirty()) << c.location;
  }
}

TEST_F(UniformBlockTest, ABooleanOfANamedBlockTakesFourBytesPerComponent) {
  // bvec3 at offset 16 of a 32-byte block: three 32-bit words of 0 or 1.
  const ProgramReflection::UniformBlockInfo info = block_info(32, 0);
  ProgramReflection::UniformInfo u;
  u.block = &info;
  u.type = BOOL_VEC3;
  // Offset 16 places the components at bytes 16, 20 and 24. The false first flag leaves byte 16
  // zero.
  u.location = 16;
  UniformBlock block(info);
  const std::uint32_t flags[] = {0, 1, 1};
  block.store(u, 1, flags);
  std::vector<std::uint8_t> want(32, 0);
  want[20] = 1;
  want[24] = 1;
  EXPECT_EQ(block.get_data(), want);
}

}  // namespace uniform_block_test
}  // namespace
