#ifndef QEL_GL_CORE_PROGRAM_REFLECTION_H
#define QEL_GL_CORE_PROGRAM_REFLECTION_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "gl/core/data_type.h"
#include "gl/core/tag.h"

namespace Qel::GL {

// The interface of one built program: its blocks with their uniforms and layout, the
// vertex attributes and the bindings it uses. Kept sorted, so that every lookup is a
// binary search; the pointers between blocks and uniforms point into the program's own
// vectors, which never grow once the pointers are set.
struct ProgramReflection {
  struct UniformInfo;

  // A named uniform block, a storage block (bind point 0 or more, data size 0, no
  // uniforms), the default block (empty name, bind point -1) or push constants (-2).
  struct UniformBlockInfo {
    std::string name;
    std::uint32_t data_size = 0;
    std::int32_t bind_point = -1;
    std::vector<const UniformInfo *> uniforms;
    Tag tag;
    std::uint32_t layout_hash = 0;

    // By location (offset), ascending.
    void sort_uniforms();
    // Of the default block: the first 16-byte slot of each location's data (no_slot for
    // a location no uniform has), and the slot count. A uniform's slot is its location,
    // or the first past the uniform before it where that one's whole type and array
    // would reach further: the driver may number a mat4 and the next uniform 0 and 1.
    static constexpr std::uint32_t no_slot = 0xFFFFFFFF;
    std::vector<std::uint32_t> default_slots(std::uint32_t &slot_count) const;
    // Over the members' offsets, names, types and array sizes; strides do not enter.
    void update_layout_hash();
  };

  struct UniformInfo {
    std::string name;  // without a trailing "[0]"
    const UniformBlockInfo *block = nullptr;
    // The location in the default block or push constants, else the byte offset.
    std::int32_t location = -1;
    std::uint32_t array_size = 1;
    std::uint32_t array_stride = 0;
    std::uint32_t matrix_stride = 0;
    bool row_major = false;  // a matrix of a named block stored row by row
    DataType type = static_cast<DataType>(0);
    Tag tag;
    std::int32_t binding = -1;  // texture or image unit
  };

  struct AttributeInfo {
    std::string name;
    std::int32_t location = -1;
    std::uint32_t array_size = 1;
    DataType type = static_cast<DataType>(0);
  };

  std::vector<UniformBlockInfo> uniform_blocks;  // by tag
  std::vector<UniformInfo> uniforms;             // by tag
  std::uint32_t layout_hash = 0;
  std::vector<AttributeInfo> attributes;  // by name
  std::uint32_t n_clip_distances = 0;
  std::uint32_t n_descriptor_sets = 0;
  std::uint32_t push_constant_size = 0;
  std::vector<std::int32_t> used_bindings;  // ascending
  std::array<std::uint32_t, 3> compute_wg_size{};

  // Over the block count and each block that is not a storage block.
  void update_layout_hash();
  // Texture units (bit 24 set, so they never equal a block's bind point) and block bind
  // points, sorted.
  void collect_used_bindings();
  // Empties every table and zeroes every count.
  void clear();
};

}  // namespace Qel::GL

#endif
