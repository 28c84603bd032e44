#ifndef QEL_GL_CORE_BATCH_H
#define QEL_GL_CORE_BATCH_H

#include <cstdint>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/backends/opengl/batch.h"
#include "gl/core/bufferable.h"

namespace Qel::GL {

// The index list of one primitive type, what one draw renders of a mesh's vertices. The
// indices are 16-bit until one needs more; batches of a mesh share its index buffer as
// bufferables aligned to their index size. Same-type batches can be joined, strips
// separated by a restart marker (the all-ones index) or, without restart, by degenerate
// triangles.
class Batch: public OpenGLBatch, public Bufferable {
public:
  class Loader;

  // PATCHES requires GL_ARB_tessellation_shader.
  explicit Batch(PrimitiveType type);
  Batch(Batch &&) noexcept = default;

  // UNSIGNED_SHORT or UNSIGNED_INT, else std::invalid_argument "Batch::set_data_type";
  // invalid_operation "Batch::set_data_type" when narrowing below the largest index.
  void set_data_type(DataType type);
  // std::out_of_range "Batch::append" for 0xFFFFFFFF, which only a marker may be; the
  // list form then appends none of its indices.
  void append(unsigned index);
  void append(const std::vector<unsigned> &indices);
  // Whether a batch of the type can be joined to this one.
  bool can_append(PrimitiveType type) const;
  // std::invalid_argument "Batch::append" for another primitive type; line strips and
  // fans require primitive restart.
  void append(const Batch &other);
  // invalid_operation "Batch::set_patch_size" unless of PATCHES; std::invalid_argument
  // "Batch::set_patch_size" for 0.
  void set_patch_size(unsigned n);

  PrimitiveType get_type() const { return prim_type; }
  DataType get_index_type() const { return index_type; }
  unsigned get_index_size() const { return index_type; }
  unsigned get_patch_size() const { return patch_size; }
  // The largest index appended, markers aside; 0 while empty.
  unsigned get_max_index() const { return max_index; }
  unsigned size() const { return static_cast<unsigned>(data.size() / get_index_size()); }
  unsigned get_index(unsigned i) const;
  const std::vector<std::uint8_t> &get_data() const { return data; }

  std::uint64_t get_data_size() const override { return data.size(); }
  const void *get_data_pointer() const override { return data.data(); }
  unsigned get_alignment() const override { return get_index_size(); }

private:
  void push(unsigned index);
  void push_restart();

  PrimitiveType prim_type;
  DataType index_type = UNSIGNED_SHORT;
  std::vector<std::uint8_t> data;
  unsigned max_index = 0;
  unsigned patch_size = 3;
};

// A "batch" block: "indices" with any number of indices, "patch_size" with one number.
class Batch::Loader: public DataFile::ObjectLoader<Batch> {
public:
  explicit Loader(Batch &batch);

protected:
  void init_actions() override;

private:
  void indices(const std::vector<unsigned> &list);
  void patch_size(unsigned n);
};

}  // namespace Qel::GL

#endif
