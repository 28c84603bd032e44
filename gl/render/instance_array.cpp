/*
 * Stores the instances of an instance array and draws them with one instanced call. The
 * constructor takes the object's level-0 mesh and technique, finds the shared "instance_transform"
 * location and builds a vertex setup that pairs the mesh's vertices with a per-instance array of
 * three four-float rows. Instances sit in raw blocks of places. Each Slot links a free place into
 * a circular list or ties a used place to its element, and slot_of_element maps back, so a release
 * can move the last element into the gap. render sizes the buffer through prepare_buffer and draws
 * instance_count copies.
 */
#include "gl/render/instance_array.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/materials/render_method.h"
#include "gl/materials/technique.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

namespace {

// Pops the state it pushed, also when drawing throws.
struct PushedState {
  Renderer &renderer;
  explicit PushedState(Renderer &r) : renderer(r) { renderer.push_state(); }
  ~PushedState() { renderer.pop_state(); }
  PushedState(const PushedState &) = delete;
  PushedState &operator=(const PushedState &) = delete;
};

// The one location of "instance_transform" in the programs of every method; -1 when
// none has it.
int find_matrix_location(const Technique &technique) {
  // A method without a program throws. The first non-negative location found is kept, and any
  // later method reporting a different location throws.
  int location = -1;
  for (const auto &[tag, method] : technique.get_methods()) {
    const Program *program = method.get_shader_program();
    if (!program)
      throw std::invalid_argument("InstanceArray::InstanceArray");
    const int found = program->get_attribute_location("instance_transform");
    if (location < 0)
      location = found;
    else if (found != location)
      throw std::invalid_argument("InstanceArray::InstanceArray");
  }
  return location;
}

// Three rows of four floats at the location and the two after it.
VertexFormat instance_format(int location) {
  const auto at = static_cast<unsigned>(location);
  // Each row is its own four-float attribute at consecutive locations, because one attribute holds
  // at most four floats.
  return (VertexFormat(make_indexed_attribute(RAW_ATTRIBUTE4, at)), make_indexed_attribute(RAW_ATTRIBUTE4, at + 1),
          make_indexed_attribute(RAW_ATTRIBUTE4, at + 2));
}

}  // namespace

InstanceArrayBase::InstanceArrayBase(const Object &object_, std::size_t instance_size_):
  object(&object_),
  instance_buffer(std::make_unique<Buffer>()),
  instance_size(instance_size_),
  block_size(std::max<std::size_t>(8, 4096 / instance_size_))
{
  const Technique *technique = object->get_technique(0);
  const Mesh *mesh = object->get_mesh(0);
  if (!technique || !mesh)
    throw std::invalid_argument("InstanceArray::InstanceArray");
  matrix_location = find_matrix_location(*technique);
  const VertexFormat format = instance_format(matrix_location);
  instance_data.set_format(format);
  // This is the byte offset of the first matrix row inside one element, which
  // update_instance_matrix adds to the element's address.
  matrix_offset = format.offset(make_indexed_attribute(RAW_ATTRIBUTE4, static_cast<unsigned>(matrix_location)));
  instance_data.use_buffer(instance_buffer.get());

  // Per-vertex data comes from the mesh and per-instance data from instance_data. An index buffer
  // is used only if the mesh has one.
  vertex_setup.set_format_instanced(mesh->get_vertices().get_format(), format);
  vertex_setup.set_vertex_array(mesh->get_vertices());
  if (const Buffer *indices = mesh->get_index_buffer())
    vertex_setup.set_index_buffer(*indices, mesh->get_vertex_setup().get_index_type());
  vertex_setup.set_instance_array(instance_data);
}

InstanceArrayBase::~InstanceArrayBase() {
  // The blocks are raw memory. InstanceArray's destructor, which runs before this one, has already
  // destroyed the live instances in them.
  for (const Block &block : blocks)
    ::operator delete(block.begin);
}

void InstanceArrayBase::add_block() {
  // The last block may be short, so that no place is numbered past the limit.
  const std::size_t places = std::min(block_size, max_instances - slots.size());
  char *begin = static_cast<char *>(::operator new(places * instance_size));
  blocks.push_back({begin, begin + places * instance_size});
  const auto first = static_cast<unsigned>(slots.size());
  const auto block = static_cast<std::uint16_t>(blocks.size() - 1);
  // Each new place links to the next one, and the last links back to the first, closing the
  // circle. add_block runs only when the free list is empty, so the new block becomes the whole
  // list.
  for (std::size_t k = 0; k < places; ++k)
    slots.push_back({false, static_cast<std::uint16_t>(first + k + 1), block, static_cast<std::uint16_t>(k)});
  free_head = static_cast<int>(first);
  free_tail = static_cast<int>(slots.size() - 1);
  slots.back().link = static_cast<std::uint16_t>(free_head);
}

unsigned InstanceArrayBase::allocate_index() {
  if (free_head < 0) {
    if (slots.size() >= max_instances)
      throw std::length_error("InstanceArrayBase::allocate_index");
    add_block();
  }
  const int index = free_head;
  Slot &slot = slots[static_cast<std::size_t>(index)];
  // Taking the head of the circle means re-pointing the tail at the new head. Taking the only free
  // place empties the list.
  if (index == free_tail)
    free_head = free_tail = -1;
  else {
    free_head = slot.link;
    slots[static_cast<std::size_t>(free_tail)].link = static_cast<std::uint16_t>(free_head);
  }
  // Elements stay dense, from 0 to instance_count - 1. An element slot left by an earlier release
  // is reused; otherwise instance_data grows by one element.
  const std::size_t element = instance_count++;
  slot.used = true;
  slot.link = static_cast<std::uint16_t>(element);
  if (element < slot_of_element.size())
    slot_of_element[element] = index;
  else {
    instance_data.append();
    slot_of_element.push_back(index);
  }
  return static_cast<unsigned>(index);
}

void InstanceArrayBase::release_index(unsigned index) {
  if (index >= slots.size() || !slots[index].used)
    throw std::invalid_argument("InstanceArrayBase::release_index");
  // The last element is copied into the released one's element, and its owner is re-pointed there.
  // For example, with elements 0 to 4, releasing the owner of element 1 copies element 4 into
  // element 1.
  const std::size_t last = --instance_count;
  Slot &slot = slots[index];
  const std::size_t element = slot.link;
  if (element < last) {
    const unsigned stride = instance_data.get_format().stride();
    std::memcpy(instance_data.modify(static_cast<unsigned>(element)),
                instance_data.modify(static_cast<unsigned>(last)), stride);
    const int moved = slot_of_element[last];
    slots[static_cast<std::size_t>(moved)].link = static_cast<std::uint16_t>(element);
    slot_of_element[element] = moved;
  }
  // The vacated tail entry is marked -1, but the vector keeps its length for reuse by
  // allocate_index.
  slot_of_element[last] = -1;
  slot.used = false;
  // The released place joins at the tail, linked to itself when the list was empty. Places are
  // therefore reused in the order they were released.
  if (free_head < 0) {
    free_head = free_tail = static_cast<int>(index);
    slot.link = static_cast<std::uint16_t>(index);
  } else {
    slot.link = static_cast<std::uint16_t>(free_head);
    slots[static_cast<std::size_t>(free_tail)].link = static_cast<std::uint16_t>(index);
    free_tail = static_cast<int>(index);
  }
}

void *InstanceArrayBase::get_address(unsigned index) const {
  const Slot &slot = slots[index];
  // The index must name an existing place; it is not range-checked here.
  return blocks[slot.block].begin + slot.position * instance_size;
}

unsigned InstanceArrayBase::find_index(const void *address) const {
  const char *a = static_cast<const char *>(address);
  std::size_t before = 0;
  // Places are numbered block by block in creation order, as add_block assigns them. An address at
  // byte 3 × instance_size of the second 20-place block gives 20 + 3 = 23, and any address inside
  // an instance maps to that instance.
  for (const Block &block : blocks) {
    // Pointers into different blocks do not compare; std::less orders any two.
    if (!std::less<const char *>()(a, block.begin) && std::less<const char *>()(a, block.end))
      return static_cast<unsigned>(before + static_cast<std::size_t>(a - block.begin) / instance_size);
    before += static_cast<std::size_t>(block.end - block.begin) / instance_size;
  }
  throw std::out_of_range("InstanceArrayBase::find_index");
}

void InstanceArrayBase::update_instance_matrix(unsigned index, const Matrix &matrix) {
  // The element is found through the place's link. The index c*4+r copies row r of the
  // column-major array into four consecutive floats; the fourth row is not stored.
  auto *rows = reinterpret_cast<float *>(instance_data.modify(slots[index].link) + matrix_offset);
  const float *m = matrix.data();
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 4; ++c)
      rows[r * 4 + c] = m[c * 4 + r];
}

void InstanceArrayBase::prepare_buffer() const {
  const std::uint64_t needed = instance_data.get_required_buffer_size();
  // A buffer that already has storage but is now too small is swapped for a fresh one, and the
  // vertex setup is pointed at the new instance array.
  if (instance_buffer->get_size() && instance_buffer->get_size() < needed) {
    auto larger = std::make_unique<Buffer>();
    instance_data.change_buffer(larger.get());
    instance_buffer = std::move(larger);
    vertex_setup.set_instance_array(instance_data);
  }
  // A fresh buffer gets exactly the size the instances need at this point.
  if (!instance_buffer->get_size())
    instance_buffer->storage(needed, DYNAMIC);
}

void InstanceArrayBase::render(Renderer &renderer, Tag tag) const {
  if (!instance_count)
    return;
  const Technique *technique = object->get_technique(0);
  if (!technique)
    throw std::logic_error("no technique");
  const RenderMethod *method = technique->find_method(tag);
  if (!method)
    return;
  // Drawing uploads the mesh's data, which is no part of its value.
  Mesh *mesh = const_cast<Mesh *>(object->get_mesh(0));
  prepare_buffer();
  PushedState pushed(renderer);
  // The key is the array's address XORed with the tag id shifted left 28 bits, the same form
  // Object uses for its key.
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this) ^ (std::uint64_t(tag.id) << 28));
  method->apply(renderer);
  mesh->draw_instanced(renderer, vertex_setup, static_cast<unsigned>(instance_count));
}

InstanceArrayBase::Loader::Loader(InstanceArrayBase &array) : ObjectLoader<InstanceArrayBase>(array) {
  set_actions(shared_actions<Loader>());
}

void InstanceArrayBase::Loader::init_actions() {
  // Each "instance" statement takes no arguments; its block goes to the derived loader's
  // instance().
  add_keyword("instance", new DataFile::LoaderFunc0<Loader>(&Loader::instance));
}

}  // namespace Qel::GL
