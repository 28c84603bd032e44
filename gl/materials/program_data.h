#ifndef QEL_GL_MATERIALS_PROGRAM_DATA_H
#define QEL_GL_MATERIALS_PROGRAM_DATA_H

#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "gl/core/data_type.h"
#include "gl/core/matrix.h"
#include "gl/core/program_reflection.h"
#include "gl/core/tag.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Qel::GL {

class Buffer;
class PipelineState;
class Program;
class UniformBlock;

// A store of shader uniform values keyed by the tags of their names, independent of any
// program, so that one store can feed many programs. Values are kept tightly packed in
// ascending tag order, at most 32 of them, with a change mask of one bit per uniform.
//
// Applied to a program, the store packs its values into uniform blocks laid out by the
// program's reflection. Blocks are shared between all programs whose block has the same
// layout, so a store feeding many variants of one shader packs and uploads each block
// once; the blocks that live in GPU memory share one buffer of the store.
class ProgramData {
public:
  class Loader;
  class ArrayLoader;

  // One stored uniform: its element type (whose low byte is the element size), element
  // count and place in the packed values.
  struct TaggedUniform {
    std::uint32_t tag;
    std::uint32_t type;
    std::uint32_t array_size;
    std::uint32_t data_offset;
    std::uint32_t data_size;
  };

  // Packed data of one block layout. dirty: 0 when current, all ones when the index map
  // must be rebuilt, otherwise the values must be stored again.
  struct SharedBlock {
    std::uint32_t layout_hash = 0;
    std::uint32_t used = 0;  // bit i: uniform i is a member
    std::uint32_t dirty = 0;
    std::unique_ptr<UniformBlock> block;
    // Per member of the block, in offset order: the store's uniform index, or no_value.
    std::array<std::uint8_t, 16> small_map{};
    std::unique_ptr<std::uint8_t[]> large_map;

    SharedBlock();
    explicit SharedBlock(std::uint32_t hash);
    SharedBlock(SharedBlock &&) noexcept;
    SharedBlock &operator=(SharedBlock &&) noexcept;
    ~SharedBlock();

    std::uint8_t *index_map() { return large_map ? large_map.get() : small_map.data(); }
  };

  // The entries of one program layout: a header, then one entry per counted block. In a
  // header the place of the block pointer holds the masks of uniforms the program uses
  // and of changes it has still to take up.
  struct ProgramBlock {
    struct Masks {
      std::uint32_t used;
      std::uint32_t dirty;
    };

    std::uint32_t program_hash = 0;
    std::int32_t bind_point = -1;
    std::int32_t block_index = -1;
    union {
      UniformBlock *block;
      Masks masks;
    };

    explicit ProgramBlock(std::uint32_t hash): program_hash(hash), masks{~0u, ~0u} { }
  };

  // Tied to a program, the store accepts only that program's uniforms.
  explicit ProgramData(const Program *program = nullptr);
  // The new store starts not dynamic; the source is left empty, without buffer.
  ProgramData(ProgramData &&other) noexcept;
  ProgramData &operator=(ProgramData &&other) noexcept;
  ProgramData(const ProgramData &) = delete;
  ProgramData &operator=(const ProgramData &) = delete;
  ~ProgramData();

  // The setter every other one goes through: array_size elements of the type. Setting a
  // tag again needs the same type (invalid_operation "ProgramData::uniform"); a larger
  // count grows the array with zeros, a smaller one overwrites only the first elements.
  // A 33rd tag throws too_many_uniforms. A tied store throws key_error for a tag its
  // program lacks and invalid_operation for a sampler or image. On failure the store is
  // unchanged.
  void uniform(Tag tag, DataType type, unsigned array_size, const void *values);

  void uniform(Tag tag, int value);
  void uniform(Tag tag, unsigned value);
  void uniform(Tag tag, float value);
  void uniform(Tag tag, int x, int y);
  void uniform(Tag tag, unsigned x, unsigned y);
  void uniform(Tag tag, float x, float y);
  void uniform(Tag tag, int x, int y, int z);
  void uniform(Tag tag, unsigned x, unsigned y, unsigned z);
  void uniform(Tag tag, float x, float y, float z);
  void uniform(Tag tag, int x, int y, int z, int w);
  void uniform(Tag tag, unsigned x, unsigned y, unsigned z, unsigned w);
  void uniform(Tag tag, float x, float y, float z, float w);
  void uniform(Tag tag, const Color &color);
  // The 16 values column by column.
  void uniform(Tag tag, const Matrix &matrix);
  void uniform2(Tag tag, const int *values);
  void uniform2(Tag tag, const unsigned *values);
  void uniform2(Tag tag, const float *values);
  void uniform3(Tag tag, const int *values);
  void uniform3(Tag tag, const unsigned *values);
  void uniform3(Tag tag, const float *values);
  void uniform4(Tag tag, const int *values);
  void uniform4(Tag tag, const unsigned *values);
  void uniform4(Tag tag, const float *values);
  void uniform1_array(Tag tag, unsigned count, const int *values);
  void uniform1_array(Tag tag, unsigned count, const unsigned *values);
  void uniform1_array(Tag tag, unsigned count, const float *values);
  void uniform2_array(Tag tag, unsigned count, const int *values);
  void uniform2_array(Tag tag, unsigned count, const unsigned *values);
  void uniform2_array(Tag tag, unsigned count, const float *values);
  void uniform3_array(Tag tag, unsigned count, const int *values);
  void uniform3_array(Tag tag, unsigned count, const float *values);
  void uniform4_array(Tag tag, unsigned count, const int *values);
  void uniform4_array(Tag tag, unsigned count, const unsigned *values);
  void uniform4_array(Tag tag, unsigned count, const float *values);
  // Matrices as in GLSL, matNxM with N columns of M rows, given column by column.
  void uniform_matrix2(Tag tag, const float *values);
  void uniform_matrix3x2(Tag tag, const float *values);
  void uniform_matrix4x2(Tag tag, const float *values);
  void uniform_matrix2x3(Tag tag, const float *values);
  void uniform_matrix3(Tag tag, const float *values);
  void uniform_matrix4x3(Tag tag, const float *values);
  void uniform_matrix2x4(Tag tag, const float *values);
  void uniform_matrix3x4(Tag tag, const float *values);
  void uniform_matrix4(Tag tag, const float *values);
  void uniform_matrix2_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix3x2_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix4x2_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix2x3_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix3_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix4x3_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix2x4_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix3x4_array(Tag tag, unsigned count, const float *values);
  void uniform_matrix4_array(Tag tag, unsigned count, const float *values);

  // key_error with the tag when the source lacks it.
  void copy_uniform(const ProgramData &source, Tag tag);
  void copy_uniforms(const ProgramData &source);
  // Nothing happens for an absent tag; every program rebuilds its entries on its next apply.
  void remove_uniform(Tag tag);

  std::vector<Tag> get_uniform_tags() const;
  // The record of a tag, or null; its values start at get_data(record).
  const TaggedUniform *find_uniform(Tag tag) const;
  const void *get_data(const TaggedUniform &record) const { return data.data() + record.data_offset; }
  // Counts the times the store went from no pending change to some, so that a user that
  // remembers it notices later changes.
  std::uint32_t get_generation() const { return generation; }
  // Changed again after its first changes were taken up: its buffer is made for rewriting.
  bool is_dynamic() const { return dynamic; }
  // Null until a block with a binding point was made.
  const Buffer *get_buffer() const { return buffer.get(); }

  // Makes the values current for the program and binds its blocks into the state: packs
  // what changed, sizes the buffer, and uploads the changed blocks (frame goes to their
  // refresh). incomplete_uniform_block when the store feeds some but not all members of
  // a block with a binding point.
  void apply(const Program &program, PipelineState &state, unsigned frame);

private:
  static constexpr unsigned max_uniforms = 32;
  static constexpr std::uint32_t all_changed = ~std::uint32_t(0);

  void mark_changed(std::uint32_t mask);
  void replace_buffer();
  std::size_t find_program(std::uint32_t hash) const;
  std::size_t add_program(const ProgramReflection &reflection, std::size_t at);
  std::int32_t find_or_add_block(const ProgramReflection::UniformBlockInfo &info);
  void build_block(SharedBlock &shared, const ProgramReflection::UniformBlockInfo &info);
  void store_block(SharedBlock &shared, const ProgramReflection::UniformBlockInfo &info);
  void store_member(UniformBlock &block, const ProgramReflection::UniformInfo &member, const TaggedUniform &value);
  void size_buffer();

  const Program *program = nullptr;
  std::vector<TaggedUniform> uniforms;
  std::vector<unsigned char> data;
  std::uint32_t generation = 0;
  std::vector<SharedBlock> blocks;
  std::vector<ProgramBlock> programs;
  UniformBlock *last_block = nullptr;
  std::unique_ptr<Buffer> buffer;
  bool dynamic = false;
  std::uint32_t dirty = 0;
  // Values converted to a member's type; kept so that repacking allocates only once.
  std::vector<unsigned char> converted;
};

// Reads uniform values into a store: "uniform" with a name and one to four integers
// (int, ivecN) or numbers (float, vecN), "uniform1i" to "uniform4f" reading their
// kind, and "uniform1i_array" to "uniform4f_array" and "uniform_array" with one element
// statement per element in their block.
class ProgramData::Loader: public DataFile::ObjectLoader<ProgramData> {
public:
  explicit Loader(ProgramData &data);

private:
  void uniform1i(const std::string &name, int x);
  void uniform1f(const std::string &name, float x);
  void uniform2i(const std::string &name, int x, int y);
  void uniform2f(const std::string &name, float x, float y);
  void uniform3i(const std::string &name, int x, int y, int z);
  void uniform3f(const std::string &name, float x, float y, float z);
  void uniform4i(const std::string &name, int x, int y, int z, int w);
  void uniform4f(const std::string &name, float x, float y, float z, float w);
  // Type 0: the first element decides.
  struct ArrayKind {
    DataType type;
    unsigned components;
  };
  void uniform_array(ArrayKind kind, const std::string &name);
};

// Collects the elements of one array statement: "uniform" (or "uniform1i", "uniform1f"
// to "uniform4f") with one int or one to four floats. Every element must have the
// array's type and component count, which a loader made with type 0 takes from its first
// element ("heterogeneous array contents" otherwise).
class ProgramData::ArrayLoader: public DataFile::Loader {
public:
  ArrayLoader(DataType type, unsigned components);

  DataType get_element_type() const { return static_cast<DataType>(element_type); }
  unsigned get_component_count() const { return component_count; }
  // 4 bytes per component, in the machine's byte order.
  const std::vector<unsigned char> &get_values() const { return values; }

protected:
  void init_actions() override;

private:
  void int1(int x);
  void float1(float x);
  void float2(float x, float y);
  void float3(float x, float y, float z);
  void float4(float x, float y, float z, float w);
  template<typename T>
  void element(DataType type, std::initializer_list<T> components);

  std::uint32_t element_type;
  std::uint32_t component_count;
  std::vector<unsigned char> values;
};

}  // namespace Qel::GL

#endif
