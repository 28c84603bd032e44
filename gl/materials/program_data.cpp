#include "gl/materials/program_data.h"

#include "core/except.h"
#include "gl/except.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Qel::GL {

ProgramData::ProgramData(ProgramData &&other) noexcept
    : uniforms(std::move(other.uniforms)), data(std::move(other.data)), generation(other.generation),
      dirty(other.dirty) {
  other.uniforms.clear();
  other.data.clear();
  other.generation = 0;
  other.dirty = 0;
}

ProgramData &ProgramData::operator=(ProgramData &&other) noexcept {
  if (this != &other) {
    uniforms = std::move(other.uniforms);
    data = std::move(other.data);
    generation = other.generation;
    dirty = other.dirty;
    other.uniforms.clear();
    other.data.clear();
    other.generation = 0;
    other.dirty = 0;
  }
  return *this;
}

namespace {

template <typename Records>
auto first_not_below(Records &records, Tag tag) {
  return std::lower_bound(records.begin(), records.end(), tag.id,
                          [](const ProgramData::TaggedUniform &u, std::uint32_t id) { return u.tag < id; });
}

}  // namespace

void ProgramData::uniform(Tag tag, DataType type, unsigned array_size, const void *values) {
  const std::uint32_t element_size = type & 0xFF;
  auto i = first_not_below(uniforms, tag);
  if (i == uniforms.end() || i->tag != tag.id) {
    if (uniforms.size() >= max_uniforms)
      throw too_many_uniforms(to_text(tag));
    const std::uint32_t size = array_size * element_size;
    const auto offset = static_cast<std::uint32_t>(data.size());
    data.resize(data.size() + size);
    i = uniforms.insert(i, TaggedUniform{tag.id, type, array_size, offset, size});
    std::memcpy(data.data() + offset, values, size);
    mark_changed(all_changed);
    return;
  }
  if (i->type != type)
    throw invalid_operation("ProgramData::uniform");
  if (array_size > i->array_size) {
    const std::uint32_t grow = (array_size - i->array_size) * element_size;
    const std::uint32_t end = i->data_offset + i->data_size;
    data.insert(data.begin() + end, grow, 0);
    for (TaggedUniform &u : uniforms)
      if (u.data_offset > i->data_offset)
        u.data_offset += grow;
    i->array_size = array_size;
    i->data_size += grow;
  }
  std::memcpy(data.data() + i->data_offset, values, array_size * element_size);
  mark_changed(std::uint32_t(1) << (i - uniforms.begin()));
}

void ProgramData::mark_changed(std::uint32_t mask) {
  if (!dirty)
    ++generation;
  dirty |= mask;
}

void ProgramData::uniform(Tag tag, int value) { uniform(tag, INT, 1, &value); }

void ProgramData::uniform(Tag tag, float value) { uniform(tag, FLOAT, 1, &value); }

void ProgramData::uniform(Tag tag, float x, float y) {
  const float v[] = {x, y};
  uniform(tag, FLOAT_VEC2, 1, v);
}

void ProgramData::uniform(Tag tag, float x, float y, float z) {
  const float v[] = {x, y, z};
  uniform(tag, FLOAT_VEC3, 1, v);
}

void ProgramData::uniform(Tag tag, float x, float y, float z, float w) {
  const float v[] = {x, y, z, w};
  uniform(tag, FLOAT_VEC4, 1, v);
}

void ProgramData::uniform(Tag tag, const Color &c) { uniform(tag, c.r, c.g, c.b, c.a); }

void ProgramData::uniform(Tag tag, const Matrix &m) { uniform(tag, FLOAT_MAT4, 1, m.data()); }

void ProgramData::uniform2(Tag tag, const float *v) { uniform(tag, FLOAT_VEC2, 1, v); }

void ProgramData::uniform3(Tag tag, const float *v) { uniform(tag, FLOAT_VEC3, 1, v); }

void ProgramData::uniform4(Tag tag, const float *v) { uniform(tag, FLOAT_VEC4, 1, v); }

void ProgramData::uniform_matrix4(Tag tag, const float *v) { uniform(tag, FLOAT_MAT4, 1, v); }

void ProgramData::uniform1_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT, n, v); }

void ProgramData::uniform3_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_VEC3, n, v); }

void ProgramData::uniform_matrix4_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT4, n, v); }

void ProgramData::copy_uniform(const ProgramData &source, Tag tag) {
  const TaggedUniform *u = source.find_uniform(tag);
  if (!u)
    throw key_error(tag);
  uniform(tag, static_cast<DataType>(u->type), u->array_size, source.get_data(*u));
}

void ProgramData::copy_uniforms(const ProgramData &source) {
  for (const TaggedUniform &u : source.uniforms) {
    Tag tag;
    tag.id = u.tag;
    uniform(tag, static_cast<DataType>(u.type), u.array_size, source.get_data(u));
  }
}

void ProgramData::remove_uniform(Tag tag) {
  auto i = first_not_below(uniforms, tag);
  if (i == uniforms.end() || i->tag != tag.id)
    return;
  const auto begin = data.begin() + i->data_offset;
  data.erase(begin, begin + i->data_size);
  for (TaggedUniform &u : uniforms)
    if (u.data_offset > i->data_offset)
      u.data_offset -= i->data_size;
  uniforms.erase(i);
  mark_changed(all_changed);
}

std::vector<Tag> ProgramData::get_uniform_tags() const {
  std::vector<Tag> tags;
  tags.reserve(uniforms.size());
  for (const TaggedUniform &u : uniforms) {
    Tag tag;
    tag.id = u.tag;
    tags.push_back(tag);
  }
  return tags;
}

const ProgramData::TaggedUniform *ProgramData::find_uniform(Tag tag) const {
  auto i = first_not_below(uniforms, tag);
  return i != uniforms.end() && i->tag == tag.id ? &*i : nullptr;
}

}  // namespace Qel::GL
