#ifndef QEL_GL_CORE_UNIFORM_BLOCK_H
#define QEL_GL_CORE_UNIFORM_BLOCK_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/uniform_block.h"
#include "gl/core/bufferable.h"
#include "gl/core/program_reflection.h"

namespace Qel::GL {

// The data of one uniform block of a program, laid out as the program's reflection says.
// A named block goes to a buffer; the default block (bind point -1) keeps its uniforms in
// 16-byte slots, each uniform from the slot its location has in the block's layout
// (UniformBlockInfo::default_slots; the location's own number for one the layout lacks),
// from which the program's upload calls read.
class UniformBlock: public OpenGLUniformBlock, public Bufferable {
public:
  // Zero-filled, data_size bytes, not yet placed in a buffer. Requires GL_ARB_shader_objects
  // and, for a block with a bind point, GL_ARB_uniform_buffer_object.
  explicit UniformBlock(const ProgramReflection::UniformBlockInfo &info);
  UniformBlock(UniformBlock &&) noexcept = default;

  // Copies count tightly packed elements of u's type (at most u's array size) to u's place
  // and marks the data changed; a default-block uniform without a location stores nothing.
  // A boolean element of a buffer's block takes 4 bytes per component.
  // std::out_of_range "UniformBlock::store" when u's place lies outside the data,
  // std::invalid_argument "UniformBlock::store" when u has no block.
  void store(const ProgramReflection::UniformInfo &u, unsigned count, const void *values);

  const std::vector<std::uint8_t> &get_data() const { return data; }
  // Of the default block: one byte per slot, non-zero at the first slot of each uniform
  // stored, so that several stores can feed one program without overwriting each other's
  // values.
  const std::uint8_t *get_stored_locations() const { return stored_locations.data(); }

  std::uint64_t get_data_size() const override { return data.size(); }
  const void *get_data_pointer() const override { return data.data(); }
  unsigned get_alignment() const override { return alignment; }

private:
  void store_elements(const ProgramReflection::UniformInfo &u, unsigned count, const std::uint8_t *source);
  void store_rows(const ProgramReflection::UniformInfo &u, unsigned count, const std::uint8_t *source);

  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> stored_locations;
  std::vector<std::uint32_t> slots;  // of the default block, by location
  // Read once: the device's offset alignment does not change.
  unsigned alignment;
};

}  // namespace Qel::GL

#endif
