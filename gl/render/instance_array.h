#ifndef QEL_GL_RENDER_INSTANCE_ARRAY_H
#define QEL_GL_RENDER_INSTANCE_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>
#include "core/noncopyable.h"
#include "datafile/object_loader.h"
#include "gl/core/buffer.h"
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_setup.h"
#include "gl/render/renderable.h"

namespace Qel::GL {

class Object;

// Many copies of one object drawn with one instanced draw call. Each copy is an instance
// object of its own that is placed like any other; the array keeps the top three rows of
// every instance's placement in the per-instance attribute "instance_transform", which
// the object's shaders read. The array is the renderable; its instances are added
// nowhere else. It has neither matrix nor sphere, so it is never culled.
//
// Instances live in fixed blocks of about 4 KiB that are never moved or freed while the
// array lives; a place is found through a circular free list, and a released instance's
// matrix row is filled with the last one, so both take constant time. At most 65,536
// instances, the reach of the 16-bit place records.
class InstanceArrayBase: public Renderable, public NonCopyable {
public:
  class Loader;

  static constexpr std::size_t max_instances = 65536;

  ~InstanceArrayBase() override;

  const Object &get_object() const { return *object; }
  std::size_t size() const { return instance_count; }
  // The instance index of an instance's address; std::out_of_range
  // "InstanceArrayBase::find_index" for an address no block holds.
  unsigned find_index(const void *address) const;
  // Rows 0 to 2 of the matrix into the instance's element.
  void update_instance_matrix(unsigned index, const Matrix &matrix);

  // Every instance at once with the object's level 0: its mesh, and its technique's method
  // for the tag (nothing without one). Nothing at all without instances.
  // std::logic_error "no technique" when the object has lost its technique.
  void render(Renderer &renderer, Tag tag) const override;

protected:
  // The object must have a mesh and a technique at level 0, and every method of the
  // technique a program, all with "instance_transform" at one location:
  // std::invalid_argument "InstanceArray::InstanceArray" otherwise; std::out_of_range
  // "make_indexed_attribute" when the programs have no such attribute.
  InstanceArrayBase(const Object &object, std::size_t instance_size);

  // A free place and an element for a new instance, whose matrix is all zeros until set.
  // std::length_error "InstanceArrayBase::allocate_index" past max_instances.
  unsigned allocate_index();
  // After the instance in the place was destroyed. std::invalid_argument
  // "InstanceArrayBase::release_index" for a place not in use.
  void release_index(unsigned index);
  void *get_address(unsigned index) const;
  bool is_used(unsigned index) const { return slots[index].used; }
  unsigned get_n_places() const { return static_cast<unsigned>(slots.size()); }

private:
  struct Block {
    char *begin;
    char *end;
  };
  struct Slot {
    bool used = false;
    // While free the next free place, while used the instance's element.
    std::uint16_t link = 0;
    std::uint16_t block = 0;
    std::uint16_t position = 0;
  };

  void add_block();
  // A buffer too small for the instances added since it got its storage is replaced.
  void prepare_buffer() const;

  const Object *object;
  // Drawing uploads it and may move it to a larger buffer.
  mutable VertexArray instance_data;
  mutable std::unique_ptr<Buffer> instance_buffer;
  mutable VertexSetup vertex_setup;
  int matrix_location = -1;
  int matrix_offset = 0;
  std::size_t instance_size;
  std::size_t block_size;
  std::vector<Block> blocks;
  std::vector<Slot> slots;
  // The owning place of each element, -1 for an element past the live ones.
  std::vector<int> slot_of_element;
  int free_head = -1;
  int free_tail = -1;
  std::size_t instance_count = 0;
};

// Instances of class T, which is built from the array's object (ObjectInstance and its
// kind). An instance keeps its array's element up to date as it is placed.
template <typename T>
class InstanceArray: public InstanceArrayBase {
public:
  class Loader;

  class Instance: public T {
  public:
    Instance(InstanceArray &array_, unsigned index_) : T(array_.get_object()), array(&array_), index(index_) {}

    // Placed as T is, then the matrix the instance reports goes to its element.
    void set_matrix(const Matrix &m) override {
      T::set_matrix(m);
      array->update_instance_matrix(index, *static_cast<const Renderable &>(*this).get_matrix());
    }

  private:
    InstanceArray *array;
    std::uint32_t index;
  };

  explicit InstanceArray(const Object &object) : InstanceArrayBase(object, sizeof(Instance)) {}
  // The live instances in index order.
  ~InstanceArray() override {
    for (unsigned i = 0; i < get_n_places(); ++i)
      if (is_used(i))
        static_cast<Instance *>(get_address(i))->~Instance();
  }

  // A new instance at the identity placement, not shown until it is placed.
  Instance &append() {
    const unsigned index = allocate_index();
    try {
      return *new (get_address(index)) Instance(*this, index);
    } catch (...) {
      release_index(index);
      throw;
    }
  }
};

// An array's data: "instance" blocks, each read into a new instance.
class InstanceArrayBase::Loader: public DataFile::ObjectLoader<InstanceArrayBase> {
public:
  explicit Loader(InstanceArrayBase &array);

protected:
  void init_actions() override;
  virtual void instance() = 0;
};

// Each "instance" block goes to T's loader.
template <typename T>
class InstanceArray<T>::Loader: public DataFile::DerivedObjectLoader<InstanceArray<T>, InstanceArrayBase::Loader> {
public:
  explicit Loader(InstanceArray<T> &array) : DataFile::DerivedObjectLoader<InstanceArray<T>, InstanceArrayBase::Loader>(array) {}

protected:
  void instance() override {
    typename T::Loader loader(this->obj.append());
    this->load_sub(loader);
  }
};

}  // namespace Qel::GL

#endif
