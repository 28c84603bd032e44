#ifndef QEL_GL_MATERIALS_PROGRAM_DATA_H
#define QEL_GL_MATERIALS_PROGRAM_DATA_H

#include "gl/core/color.h"
#include "gl/core/data_type.h"
#include "gl/core/matrix.h"
#include "gl/core/tag.h"

#include <cstdint>
#include <vector>

namespace Qel::GL {

// A store of shader uniform values keyed by the tags of their names, independent of any
// program, so that one store can feed many programs. Values are kept tightly packed in
// ascending tag order, at most 32 of them, with a change mask of one bit per uniform.
//
// This holds the values and their change tracking; packing them into a program's uniform
// blocks (apply) is added on top of these records.
class ProgramData {
public:
  // One stored uniform: its element type (whose low byte is the element size), element
  // count and place in the packed values.
  struct TaggedUniform {
    std::uint32_t tag;
    std::uint32_t type;
    std::uint32_t array_size;
    std::uint32_t data_offset;
    std::uint32_t data_size;
  };

  ProgramData() = default;
  ProgramData(ProgramData &&other) noexcept;
  ProgramData &operator=(ProgramData &&other) noexcept;
  ProgramData(const ProgramData &) = delete;
  ProgramData &operator=(const ProgramData &) = delete;

  // The setter every other one goes through: array_size elements of the type. Setting a
  // tag again needs the same type (invalid_operation "ProgramData::uniform"); a larger
  // count grows the array with zeros, a smaller one overwrites only the first elements.
  // A 33rd tag throws too_many_uniforms. On failure the store is unchanged.
  void uniform(Tag tag, DataType type, unsigned array_size, const void *values);

  void uniform(Tag tag, int value);
  void uniform(Tag tag, float value);
  void uniform(Tag tag, float x, float y);
  void uniform(Tag tag, float x, float y, float z);
  void uniform(Tag tag, float x, float y, float z, float w);
  void uniform(Tag tag, const Color &color);
  void uniform(Tag tag, const Matrix &matrix);
  void uniform2(Tag tag, const float *values);
  void uniform3(Tag tag, const float *values);
  void uniform4(Tag tag, const float *values);
  void uniform_matrix4(Tag tag, const float *values);
  void uniform1_array(Tag tag, unsigned count, const float *values);
  void uniform3_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix4_array(Tag tag, unsigned count, const float *values);

  // key_error with the tag when the source lacks it.
  void copy_uniform(const ProgramData &source, Tag tag);
  void copy_uniforms(const ProgramData &source);
  // Nothing happens for an absent tag.
  void remove_uniform(Tag tag);

  std::vector<Tag> get_uniform_tags() const;
  // The record of a tag, or null; its values start at get_data(record).
  const TaggedUniform *find_uniform(Tag tag) const;
  const void *get_data(const TaggedUniform &record) const { return data.data() + record.data_offset; }
  // Counts the times the store went from no pending change to some, so that a user that
  // remembers it notices later changes.
  std::uint32_t get_generation() const { return generation; }

private:
  static constexpr unsigned max_uniforms = 32;
  static constexpr std::uint32_t all_changed = ~std::uint32_t(0);

  void mark_changed(std::uint32_t mask);

  std::vector<TaggedUniform> uniforms;
  std::vector<unsigned char> data;
  std::uint32_t generation = 0;
  std::uint32_t dirty = 0;
};

}  // namespace Qel::GL

#endif
