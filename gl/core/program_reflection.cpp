/*
 * Computes data derived from a program's reflection: FNV-1a hashes of each block's layout and of
 * the program's set of blocks, the 16-byte slot layout of the default block, and the sorted list
 * of bindings in use. A block's hash should be updated after its uniforms are sorted, since order
 * enters the hash. The program's hash comes after every block's, because it feeds in each block's
 * layout_hash.
 */
#include "gl/core/program_reflection.h"

#include <algorithm>

namespace Qel::GL {

namespace {

// FNV-1a, integers fed least significant byte first.
class LayoutHasher {
public:
  void add(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 16777619u;
    }
  }
  template <typename Int>
  void add_int(Int value) {
    // Going through the unsigned type keeps the shifts well defined for negative values, so an
    // int32 of -1 feeds four 0xFF bytes.
    auto bits = static_cast<std::make_unsigned_t<Int>>(value);
    for (std::size_t i = 0; i < sizeof(Int); ++i) {
      hash ^= static_cast<unsigned char>(bits >> (8 * i));
      hash *= 16777619u;
    }
  }
  std::uint32_t get() const { return hash; }

private:
  std::uint32_t hash = 2166136261u;
};

bool is_texture_type(DataType type) { return (type & 0x70000) != 0; }

}  // namespace

void ProgramReflection::UniformBlockInfo::sort_uniforms() {
  std::stable_sort(uniforms.begin(), uniforms.end(),
                   [](const UniformInfo *a, const UniformInfo *b) { return a->location < b->location; });
}

std::vector<std::uint32_t> ProgramReflection::UniformBlockInfo::default_slots(std::uint32_t &slot_count) const {
  std::vector<std::uint32_t> slots;
  slot_count = 0;
  for (const UniformInfo *u : uniforms) {
    if (u->location < 0)
      continue;
    const auto location = static_cast<std::size_t>(u->location);
    if (slots.size() <= location)
      slots.resize(location + 1, no_slot);
    // The low byte of the type code is taken as its size in bytes. Example: a uniform at location
    // 0 whose low byte is 64 covers 4 slots, leaving slot_count 4. The next, at location 1, gets
    // slot max(1, 4) = 4, and if it has 12 bytes, (12 + 15) / 16 = 1 raises the count to 5.
    const std::uint32_t slot = std::max(static_cast<std::uint32_t>(location), slot_count);
    slots[location] = slot;
    const std::uint32_t bytes = (u->type & 0xFF) * std::max(u->array_size, 1u);
    slot_count = slot + std::max((bytes + 15) / 16, 1u);
  }
  return slots;
}

void ProgramReflection::UniformBlockInfo::update_layout_hash() {
  LayoutHasher hasher;
  hasher.add_int(static_cast<std::uint64_t>(uniforms.size()));
  for (const UniformInfo *u : uniforms) {
    hasher.add_int(u->location);
    hasher.add(u->name.data(), u->name.size());
    hasher.add_int(static_cast<std::uint32_t>(u->type));
    hasher.add_int(u->array_size);
  }
  layout_hash = hasher.get();
}

void ProgramReflection::update_layout_hash() {
  LayoutHasher hasher;
  hasher.add_int(static_cast<std::uint64_t>(uniform_blocks.size()));
  for (const UniformBlockInfo &b : uniform_blocks)
    if (b.bind_point < 0 || b.data_size != 0) {
      hasher.add_int(b.bind_point);
      hasher.add_int(b.layout_hash);
    }
  layout_hash = hasher.get();
}

void ProgramReflection::collect_used_bindings() {
  for (const UniformInfo &u : uniforms)
    if (u.binding >= 0 && is_texture_type(u.type))
      used_bindings.push_back(u.binding | 0x1000000);
  for (const UniformBlockInfo &b : uniform_blocks)
    used_bindings.push_back(b.bind_point);
  std::sort(used_bindings.begin(), used_bindings.end());
}

void ProgramReflection::clear() {
  *this = ProgramReflection();
}

}  // namespace Qel::GL
