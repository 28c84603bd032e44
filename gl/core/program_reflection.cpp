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
