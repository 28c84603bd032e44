/*
 * Keeps a batch's indices as raw bytes at their index width, 2 or 4, and widens them once an index
 * reaches 0xFFFF. Each change goes through push or push_restart, followed by update_offsets and
 * mark_dirty. Joining batches inserts a restart marker where restart is available, or degenerate
 * triangles for triangle strips, and rewrites the other batch's markers at this batch's width. The
 * loader feeds indices and the patch size from data files through the same public calls.
 */
#include "gl/core/batch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/except.h"

namespace Qel::GL {

namespace {

// The restart marker is the all-ones index of each width.
constexpr unsigned short_restart = 0xFFFF;
constexpr unsigned int_restart = 0xFFFFFFFF;

// Patches are lists of fixed size: they need no separator, and some drivers cannot
// restart them (GL_PRIMITIVE_RESTART_FOR_PATCHES_SUPPORTED).
bool is_strip(PrimitiveType t) {
  return t == LINE_STRIP || t == TRIANGLE_STRIP || t == TRIANGLE_FAN;
}

bool needs_restart(PrimitiveType t) {
  // Line strips and fans cannot be bridged by degenerate primitives, so joining them needs
  // restart.
  return t == LINE_STRIP || t == TRIANGLE_FAN;
}

}  // namespace

Batch::Batch(PrimitiveType type):
  OpenGLBatch(type),
  prim_type{type}
{ }

unsigned Batch::get_index(unsigned i) const {
  // memcpy reads from the byte vector without alignment concerns; i must be below size().
  if (index_type == UNSIGNED_SHORT) {
    std::uint16_t v;
    std::memcpy(&v, data.data() + 2 * i, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, data.data() + 4 * i, 4);
  return v;
}

void Batch::set_data_type(DataType type) {
  if (type != UNSIGNED_SHORT && type != UNSIGNED_INT)
    throw std::invalid_argument("Batch::set_data_type");
  if (type == index_type)
    return;
  // 0xFFFF is the 16-bit marker, so 16 bits can hold indices only up to 0xFFFE.
  if (type == UNSIGNED_SHORT && max_index > 0xFFFE)
    throw invalid_operation("Batch::set_data_type");
  unsigned n = size();
  // The enum value is the byte size, as get_index_size also assumes; 10 indices widened take 40
  // bytes.
  std::vector<std::uint8_t> converted(n * static_cast<unsigned>(type));
  for (unsigned i = 0; i < n; ++i) {
    unsigned v = get_index(i);
    if (type == UNSIGNED_INT) {
      // push widens once an index reaches 0xFFFF, so a 0xFFFF in 16-bit data can only be a marker.
      // Narrowing requires every index to be at most 0xFFFE, so only markers map back to 0xFFFF.
      std::uint32_t wide = v == short_restart ? int_restart : v;
      std::memcpy(converted.data() + 4 * i, &wide, 4);
    } else {
      auto narrow = static_cast<std::uint16_t>(v == int_restart ? short_restart : v);
      std::memcpy(converted.data() + 2 * i, &narrow, 2);
    }
  }
  data = std::move(converted);
  index_type = type;
  set_index_type(type);
  update_offsets();
  mark_dirty();
}

void Batch::push(unsigned index) {
  // The first index sets the maximum outright instead of being compared with the initial 0.
  max_index = data.empty() ? index : std::max(max_index, index);
  // Widening happens before the index is written, so it is stored at the new width; pushing 70000
  // into 16-bit data converts the existing indices to 32 bits first.
  if (index_type == UNSIGNED_SHORT && max_index >= 0xFFFF)
    set_data_type(UNSIGNED_INT);
  std::size_t at = data.size();
  data.resize(at + get_index_size());
  if (index_type == UNSIGNED_SHORT) {
    auto v = static_cast<std::uint16_t>(index);
    std::memcpy(data.data() + at, &v, 2);
  } else {
    std::uint32_t v = index;
    std::memcpy(data.data() + at, &v, 4);
  }
}

void Batch::push_restart() {
  std::size_t at = data.size();
  // Filling every byte with 0xFF produces the all-ones marker of either width.
  data.resize(at + get_index_size(), 0xFF);
}

void Batch::append(unsigned index) {
  if (index == int_restart)
    throw std::out_of_range("Batch::append");
  push(index);
  update_offsets();
  mark_dirty();
}

void Batch::append(const std::vector<unsigned> &indices) {
  if (indices.empty())
    return;
  // The list is checked before any push, so a bad list leaves the batch unchanged.
  if (std::find(indices.begin(), indices.end(), int_restart) != indices.end())
    throw std::out_of_range("Batch::append");
  data.reserve(data.size() + indices.size() * get_index_size());
  for (unsigned i: indices)
    push(i);
  update_offsets();
  mark_dirty();
}

bool Batch::can_append(PrimitiveType type) const {
  if (type != prim_type)
    return false;
  return !needs_restart(type) || check_restart(false);
}

void Batch::append(const Batch &other) {
  if (other.prim_type != prim_type)
    throw std::invalid_argument("Batch::append");
  // The requirement is checked before any index is added.
  if (needs_restart(prim_type))
    check_restart(true);
  unsigned n = other.size();
  if (!n)
    return;
  // An empty batch has nothing to separate from.
  if (is_strip(prim_type) && size()) {
    if (check_restart(false)) {
      push_restart();
    } else if (prim_type == TRIANGLE_STRIP) {
      // Without restart, repeating the last index and the next first index makes zero-area
      // triangles that bridge the strips. With 5 indices, the two repeats bring the count to 7,
      // which is odd, so the first index is pushed once more and the other strip resumes at
      // position 8.
      push(get_index(size() - 1));
      push(other.get_index(0));
      // The joined strip must start at an even position to keep its winding.
      if (size() % 2)
        push(other.get_index(0));
    }
  }
  // The other batch's marker is read at its own width, which may differ from this batch's.
  unsigned other_restart = other.index_type == UNSIGNED_SHORT ? short_restart : int_restart;
  for (unsigned i = 0; i < n; ++i) {
    // The other batch's own markers stay markers in this batch's width.
    unsigned index = other.get_index(i);
    if (index == other_restart)
      push_restart();
    else
      push(index);
  }
  update_offsets();
  mark_dirty();
}

void Batch::set_patch_size(unsigned n) {
  if (prim_type != PATCHES)
    throw invalid_operation("Batch::set_patch_size");
  if (!n)
    throw std::invalid_argument("Batch::set_patch_size");
  patch_size = n;
}

Batch::Loader::Loader(Batch &batch):
  ObjectLoader<Batch>(batch)
{
  set_actions(shared_actions<Loader>());
}

void Batch::Loader::init_actions() {
  // Each keyword calls a member that goes through the public methods, so data files get the same
  // checks.
  add_keyword("indices", new DataFile::LoaderFunc1<Loader, const std::vector<unsigned> &>(&Loader::indices));
  add_keyword("patch_size", new DataFile::LoaderFunc1<Loader, unsigned>(&Loader::patch_size));
}

void Batch::Loader::indices(const std::vector<unsigned> &list) {
  obj.append(list);
}

void Batch::Loader::patch_size(unsigned n) {
  obj.set_patch_size(n);
}

}  // namespace Qel::GL
