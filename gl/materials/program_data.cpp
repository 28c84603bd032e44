/*
 * Stores uniform values as records sorted by tag over one byte array and tracks what changed since
 * the last apply. Every setter ends in uniform(), which inserts a record at its sorted place and
 * appends its bytes, or overwrites and possibly grows an existing one; copying and removal use the
 * same records. A record's index is its bit in the dirty mask, so inserts and removals mark
 * everything changed. mark_changed also counts generations and switches the buffer to dynamic use
 * on the second round of changes.
 */
#include "gl/materials/program_data.h"

#include "core/except.h"
#include "gl/core/buffer.h"
#include "gl/core/program.h"
#include "gl/core/uniform_block.h"
#include "gl/except.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Qel::GL {

ProgramData::ProgramData(const Program *tied): program(tied) { }

// dynamic is not taken over, so the new store starts static.
ProgramData::ProgramData(ProgramData &&other) noexcept:
  program(std::exchange(other.program, nullptr)),
  uniforms(std::move(other.uniforms)),
  data(std::move(other.data)),
  generation(std::exchange(other.generation, 0)),
  blocks(std::move(other.blocks)),
  programs(std::move(other.programs)),
  last_block(std::exchange(other.last_block, nullptr)),
  buffer(std::move(other.buffer)),
  dirty(std::exchange(other.dirty, 0))
{
  other.uniforms.clear();
  other.data.clear();
  other.blocks.clear();
  other.programs.clear();
  other.dynamic = false;
}

ProgramData &ProgramData::operator=(ProgramData &&other) noexcept {
  if (this != &other) {
    // The blocks leave their chain while the buffer they are in still exists.
    blocks.clear();
    program = std::exchange(other.program, nullptr);
    uniforms = std::move(other.uniforms);
    data = std::move(other.data);
    generation = std::exchange(other.generation, 0);
    blocks = std::move(other.blocks);
    programs = std::move(other.programs);
    last_block = std::exchange(other.last_block, nullptr);
    buffer = std::move(other.buffer);
    dynamic = false;
    dirty = std::exchange(other.dirty, 0);
    other.uniforms.clear();
    other.data.clear();
    other.blocks.clear();
    other.programs.clear();
    other.dynamic = false;
  }
  return *this;
}

ProgramData::~ProgramData() {
  // Before the buffer: a block leaving its chain looks at the buffer's size.
  blocks.clear();
}

namespace {

constexpr std::uint32_t sampler_or_image_bits = 0x70000;

template <typename Records>
auto first_not_below(Records &records, Tag tag) {
  // lower_bound needs uniforms sorted by tag, which uniform() keeps by inserting at exactly this
  // position.
  return std::lower_bound(records.begin(), records.end(), tag.id,
                          [](const ProgramData::TaggedUniform &u, std::uint32_t id) { return u.tag < id; });
}

}  // namespace

void ProgramData::uniform(Tag tag, DataType type, unsigned array_size, const void *values) {
  if (program && (program->get_uniform_info(tag).type & sampler_or_image_bits))
    throw invalid_operation("ProgramData::uniform");
  // The low byte of the type is the element size in bytes.
  const std::uint32_t element_size = type & 0xFF;
  auto i = first_not_below(uniforms, tag);
  if (i == uniforms.end() || i->tag != tag.id) {
    if (uniforms.size() >= max_uniforms)
      throw too_many_uniforms(to_text(tag));
    const std::uint32_t size = array_size * element_size;
    // New values go at the end of data while the record goes at its sorted place, so data offsets
    // need not follow tag order.
    const auto offset = static_cast<std::uint32_t>(data.size());
    data.resize(data.size() + size);
    i = uniforms.insert(i, TaggedUniform{tag.id, type, array_size, offset, size});
    std::memcpy(data.data() + offset, values, size);
    // The insert can push later records to higher indices, e.g. with tags 5 and 9 stored, adding 7
    // moves 9 from bit 1 to bit 2, so every bit is set.
    mark_changed(all_changed);
    return;
  }
  if (i->type != type)
    throw invalid_operation("ProgramData::uniform");
  // Growing an array of 16-byte elements from 2 to 3 inserts 16 zero bytes after it and moves
  // every later record's offset up by 16.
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
  // A smaller count copies only that many elements and leaves the rest as they were.
  std::memcpy(data.data() + i->data_offset, values, array_size * element_size);
  // max_uniforms keeps the index below 32, so the shift stays in range.
  mark_changed(std::uint32_t(1) << (i - uniforms.begin()));
}

void ProgramData::mark_changed(std::uint32_t mask) {
  if (!dirty) {
    // Changed again after an apply took the first changes up: from now on the buffer is
    // rewritten often, so it is made anew for that use.
    if (generation && !dynamic) {
      dynamic = true;
      if (buffer && buffer->get_size())
        replace_buffer();
    }
    // generation rises once per change from clean to dirty, not once per setter.
    ++generation;
  }
  dirty |= mask;
}

void ProgramData::replace_buffer() {
  auto fresh = std::make_unique<Buffer>();
  if (last_block)
    last_block->change_buffer(fresh.get());
  buffer = std::move(fresh);
}

void ProgramData::copy_uniform(const ProgramData &source, Tag tag) {
  const TaggedUniform *u = source.find_uniform(tag);
  if (!u)
    throw key_error(tag);
  uniform(tag, static_cast<DataType>(u->type), u->array_size, source.get_data(*u));
}

void ProgramData::copy_uniforms(const ProgramData &source) {
  // Each value passes through uniform(), so a type clash throws partway and leaves the earlier
  // copies in place.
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
  // Every record whose bytes lay after the removed ones moves down by their size.
  for (TaggedUniform &u : uniforms)
    if (u.data_offset > i->data_offset)
      u.data_offset -= i->data_size;
  uniforms.erase(i);
  // Removal shifts the indices of later records, so all bits are set.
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
  // The pointer stays valid only until the next insertion or removal in uniforms.
  return i != uniforms.end() && i->tag == tag.id ? &*i : nullptr;
}

}  // namespace Qel::GL
