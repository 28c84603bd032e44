/*
 * Keeps a CPU copy of one uniform block's bytes and writes uniform values into it. A block whose
 * bind point is -1 is handled as a default block: values go to 16-byte slots chosen by location,
 * and each written slot is flagged. Other blocks follow the reflected offset, array stride and
 * matrix stride, in column-major or row-major order. Every successful store marks the block dirty.
 */
#include "gl/core/uniform_block.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "gl/core/device.h"

namespace Qel::GL {

namespace {

// The type code packs the element size in bytes into its low byte, columns minus one into bits 14
// and 15, and rows minus one into bits 12 and 13.
unsigned element_size(DataType type) { return type & 0xFF; }
unsigned column_count(DataType type) { return ((type >> 14) & 3) + 1; }
unsigned row_count(DataType type) { return ((type >> 12) & 3) + 1; }

// A boolean takes 4 bytes per component in a block, though its code counts one.
unsigned block_element_size(DataType type) {
  // The 0x400 bit marks booleans, so a 3-component boolean takes 12 bytes.
  return type & 0x400 ? 4 * row_count(type) * column_count(type) : element_size(type);
}

}  // namespace

// Only a default block has one stored flag per 16-byte slot, rounded up: 40 bytes give 3 slots.
UniformBlock::UniformBlock(const ProgramReflection::UniformBlockInfo &info):
  OpenGLUniformBlock(info.bind_point != -1),
  data(info.data_size, 0),
  stored_locations(info.bind_point == -1 ? (info.data_size + 15) / 16 : 0, 0),
  alignment(Device::get_current().get_info().limits.uniform_buffer_alignment)
{
  if (info.bind_point == -1) {
    std::uint32_t slot_count = 0;
    slots = info.default_slots(slot_count);
  }
}

void UniformBlock::store(const ProgramReflection::UniformInfo &u, unsigned count, const void *values) {
  if (!u.block)
    throw std::invalid_argument("UniformBlock::store");
  // An array keeps at most its size, and a non-array counts as 1. Count 5 gives 3 for an array of
  // 3, and 1 for a non-array.
  const unsigned n = std::min(count, std::max(u.array_size, 1u));
  const auto *source = static_cast<const std::uint8_t *>(values);
  if (u.block->bind_point == -1) {
    // A negative location is skipped quietly here, while the block path throws.
    if (u.location < 0)
      return;
    const auto location = static_cast<std::size_t>(u.location);
    // A location without a slot entry uses its own number as the slot.
    std::uint64_t slot = location;
    if (location < slots.size() && slots[location] != ProgramReflection::UniformBlockInfo::no_slot)
      slot = slots[location];
    const std::uint64_t offset = slot * 16;
    const std::uint64_t size = std::uint64_t(n) * element_size(u.type);
    // The range check also keeps the slot index within stored_locations, since both derive from
    // the data size.
    if (offset + size > data.size())
      throw std::out_of_range("UniformBlock::store");
    std::memcpy(data.data() + offset, source, size);
    stored_locations[slot] = 1;
  } else
    store_elements(u, n, source);
  mark_dirty();
}

void UniformBlock::store_elements(const ProgramReflection::UniformInfo &u, unsigned count, const std::uint8_t *source) {
  if (u.row_major)
    return store_rows(u, count, source);
  const unsigned size = block_element_size(u.type);
  const unsigned columns = column_count(u.type);
  const unsigned column_size = size / columns;
  // Elements lie back to back when there is only one or their stride equals their size.
  const bool packed_elements = count == 1 || u.array_stride == size;
  const bool packed_columns = columns == 1 || u.matrix_stride == column_size;
  const std::uint64_t offset = static_cast<std::uint64_t>(u.location);

  if (u.location < 0)
    throw std::out_of_range("UniformBlock::store");
  if (count == 0)
    return;
  // When both elements and columns are packed, one copy does it all.
  if (packed_elements && packed_columns) {
    if (offset + std::uint64_t(count) * size > data.size())
      throw std::out_of_range("UniformBlock::store");
    std::memcpy(data.data() + offset, source, std::size_t(count) * size);
    return;
  }
  // This is where the last column of the last element starts. A vec3 array of 2 with stride 16
  // gives 16, and 16 + 12 must fit within the data.
  const std::uint64_t last_column = offset + std::uint64_t(count - 1) * u.array_stride +
                                    std::uint64_t(columns - 1) * u.matrix_stride;
  if (last_column + column_size > data.size())
    throw std::out_of_range("UniformBlock::store");
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t *element = data.data() + offset + std::uint64_t(i) * u.array_stride;
    // A single column is copied whole; the matrix stride is not used.
    if (columns == 1) {
      std::memcpy(element, source, size);
      source += size;
      continue;
    }
    for (unsigned j = 0; j < columns; ++j, source += column_size)
      std::memcpy(element + std::uint64_t(j) * u.matrix_stride, source, column_size);
  }
}

// The values come column by column; a row-major matrix keeps each row at a matrix stride
// from the one before, its components one after another.
void UniformBlock::store_rows(const ProgramReflection::UniformInfo &u, unsigned count, const std::uint8_t *source) {
  const unsigned columns = column_count(u.type);
  const unsigned rows = row_count(u.type);
  // The component size comes from element_size, not block_element_size; a 4x4 float matrix gives
  // 64 / 16 = 4.
  const unsigned component = element_size(u.type) / (columns * rows);
  const std::uint64_t offset = static_cast<std::uint64_t>(u.location);
  if (u.location < 0)
    throw std::out_of_range("UniformBlock::store");
  if (count == 0)
    return;
  // This is where the last row of the last element starts.
  const std::uint64_t last_row = offset + std::uint64_t(count - 1) * u.array_stride +
                                 std::uint64_t(rows - 1) * u.matrix_stride;
  if (last_row + std::uint64_t(columns) * component > data.size())
    throw std::out_of_range("UniformBlock::store");
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t *element = data.data() + offset + std::uint64_t(i) * u.array_stride;
    // The source is read column by column. Row r lands at r * matrix_stride and column c at c *
    // component, so in a 2x2 float with stride 16, column 1 row 0 goes to byte 4.
    for (unsigned c = 0; c < columns; ++c)
      for (unsigned r = 0; r < rows; ++r, source += component)
        std::memcpy(element + std::uint64_t(r) * u.matrix_stride + std::uint64_t(c) * component, source, component);
  }
}

}  // namespace Qel::GL
