/*
 * Fits a store's uniform values into the uniform blocks of each program it is applied to, and
 * gives every program whose block has the same layout hash the same block object. The programs
 * vector is sorted by program hash and holds one run per program. Each run starts with a header
 * entry whose masks track which stored uniforms the program uses and which of them changed. One
 * entry per counted block follows, pointing into the sorted blocks vector. apply finds or adds the
 * run, spreads pending changes, rebuilds or stores dirty blocks, sizes the buffer that the chained
 * buffer-backed blocks share, and binds the blocks.
 */
#include "gl/materials/program_data.h"

#include "gl/core/buffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/core/uniform_block.h"
#include "gl/except.h"
#include "gl/materials/value_conversion.h"

#include <algorithm>

// Packing a store's values into the blocks of the programs it is applied to.

namespace Qel::GL {

namespace {

// Index-map entry for a block member that has no stored uniform with its tag; store_block skips
// such members.
constexpr std::uint8_t no_value = 255;
// store_block skips members whose type has any of these bits set.
constexpr std::uint32_t sampler_or_image_bits = 0x70000;

// The blocks that have entries: those the program layout hash covers, leaving out
// storage blocks.
bool counts(const ProgramReflection::UniformBlockInfo &info) { return info.bind_point < 0 || info.data_size != 0; }

}  // namespace

// The moves let insertion into the sorted blocks vector shift entries, which own their
// UniformBlock and large index map through unique pointers.
ProgramData::SharedBlock::SharedBlock() = default;
ProgramData::SharedBlock::SharedBlock(std::uint32_t hash): layout_hash(hash) { }
ProgramData::SharedBlock::SharedBlock(SharedBlock &&) noexcept = default;
ProgramData::SharedBlock &ProgramData::SharedBlock::operator=(SharedBlock &&) noexcept = default;
ProgramData::SharedBlock::~SharedBlock() = default;

void ProgramData::apply(const Program &prog, PipelineState &state, unsigned frame) {
  const ProgramReflection &reflection = prog.get_reflection();
  // Remembered so that a buffer-backed block built during this call, which moves last_block,
  // triggers a resize below.
  UniformBlock *const chain_end = last_block;
  // A buffer that exists but has no storage yet also needs sizing, even if this call adds no
  // block.
  const bool buffer_unsized = buffer && !buffer->get_size();

  // Lower bound by program hash lands on the run's header if the program is known; otherwise it
  // gives the position where the run must be inserted to keep the vector sorted.
  std::size_t h = find_program(reflection.layout_hash);
  if (h == programs.size() || programs[h].program_hash != reflection.layout_hash)
    h = add_program(reflection, h);

  // Changes that concern none of this program's uniforms stay pending for the others.
  const bool force = dirty == all_changed;
  // Pending changes go to every block and program header at once, each masked by what it uses, so
  // the single store-wide mask can be cleared. Example: with dirty 0b0110, a block using 0b0011
  // gains 0b0010.
  if (force || (programs[h].masks.used & dirty)) {
    for (SharedBlock &b : blocks)
      b.dirty = force ? all_changed : b.dirty | (b.used & dirty);
    for (std::size_t i = 0; i < programs.size(); ++i)
      if (!i || programs[i].program_hash != programs[i - 1].program_hash) {  // a header
        ProgramBlock::Masks &m = programs[i].masks;
        m.dirty = force ? all_changed : m.dirty | (m.used & dirty);
      }
    dirty = 0;
  }

  if (programs[h].masks.dirty) {
    // A full change means index maps may be stale, so blocks marked all_changed are rebuilt and
    // the program's used mask is recomputed from its blocks.
    if (programs[h].masks.dirty == all_changed) {
      std::uint32_t used = 0;
      std::size_t i = h + 1;
      for (const ProgramReflection::UniformBlockInfo &info : reflection.uniform_blocks) {
        if (!counts(info))
          continue;
        ProgramBlock &e = programs[i++];
        SharedBlock &b = blocks[static_cast<std::size_t>(e.block_index)];
        if (b.dirty == all_changed)
          build_block(b, info);
        used |= b.used;
        // A block that maps no stored uniform gets no pointer, so binding skips it.
        e.block = b.used ? b.block.get() : nullptr;
      }
      programs[h].masks.used = used;
    }
    std::size_t i = h + 1;
    for (const ProgramReflection::UniformBlockInfo &info : reflection.uniform_blocks) {
      if (!counts(info))
        continue;
      // A block shared with a program that was applied earlier may already be clean, so each block
      // is written once per change.
      SharedBlock &b = blocks[static_cast<std::size_t>(programs[i++].block_index)];
      if (b.dirty) {
        store_block(b, info);
        b.dirty = 0;
      }
    }
    programs[h].masks.dirty = 0;
  }

  // Sizing waits until all of this program's blocks are built, so the chain end's required size
  // covers them.
  if (buffer && (last_block != chain_end || buffer_unsized))
    size_buffer();

  // Only this program's run is bound; blocks with a negative bind point are handed over without a
  // refresh.
  for (std::size_t i = h + 1; i < programs.size() && programs[i].program_hash == reflection.layout_hash; ++i) {
    const ProgramBlock &e = programs[i];
    if (!e.block)
      continue;
    state.set_uniform_block(e.bind_point, e.block);
    if (e.bind_point >= 0)
      e.block->refresh(frame);
  }
}

std::size_t ProgramData::find_program(std::uint32_t hash) const {
  auto found = std::lower_bound(programs.begin(), programs.end(), hash,
                                [](const ProgramBlock &e, std::uint32_t h) { return e.program_hash < h; });
  return static_cast<std::size_t>(found - programs.begin());
}

std::size_t ProgramData::add_program(const ProgramReflection &reflection, std::size_t at) {
  const auto n_blocks = static_cast<std::size_t>(
      std::count_if(reflection.uniform_blocks.begin(), reflection.uniform_blocks.end(), counts));
  const auto first = programs.begin() + static_cast<std::ptrdiff_t>(at);
  // One header plus one entry per counted block, all stamped with the program hash so the run
  // stays contiguous in the sorted vector.
  programs.insert(first, n_blocks + 1, ProgramBlock(reflection.layout_hash));
  try {
    std::size_t i = at + 1;
    for (const ProgramReflection::UniformBlockInfo &info : reflection.uniform_blocks) {
      if (!counts(info))
        continue;
      ProgramBlock &e = programs[i++];
      e.bind_point = info.bind_point;
      e.block = nullptr;
      // This may insert into blocks, which shifts the block_index of entries past the new
      // position, and it may throw from build_block.
      e.block_index = find_or_add_block(info);
    }
  } catch (...) {
    // Without its run the program is built again next time and fails the same way,
    // rather than using entries whose blocks were never resolved.
    const auto run = programs.begin() + static_cast<std::ptrdiff_t>(at);
    programs.erase(run, run + static_cast<std::ptrdiff_t>(n_blocks + 1));
    throw;
  }
  return at;
}

std::int32_t ProgramData::find_or_add_block(const ProgramReflection::UniformBlockInfo &info) {
  auto found = std::lower_bound(blocks.begin(), blocks.end(), info.layout_hash,
                                [](const SharedBlock &b, std::uint32_t h) { return b.layout_hash < h; });
  const auto index = static_cast<std::int32_t>(found - blocks.begin());
  // Blocks stay sorted by layout hash; a match is reused, so programs with identical block layouts
  // share one UniformBlock.
  if (found != blocks.end() && found->layout_hash == info.layout_hash)
    return index;
  blocks.insert(found, SharedBlock(info.layout_hash));
  // Entries at or past the insertion point are shifted so that they keep pointing at the same
  // blocks.
  for (ProgramBlock &e : programs)
    if (e.block_index >= index)
      ++e.block_index;
  build_block(blocks[static_cast<std::size_t>(index)], info);
  return index;
}

void ProgramData::build_block(SharedBlock &shared, const ProgramReflection::UniformBlockInfo &info) {
  const std::size_t n = info.uniforms.size();
  // A map longer than small_map uses a heap array, which is allocated once and reused by later
  // rebuilds.
  if (n > shared.small_map.size() && !shared.large_map)
    shared.large_map = std::make_unique<std::uint8_t[]>(n);
  std::uint8_t *map = shared.index_map();
  std::uint32_t used = 0;
  bool missing = false;
  // Example: three members whose tags are stored at indices 5, none and 1 give the map {5,
  // no_value, 1} and used 0x22.
  for (std::size_t i = 0; i < n; ++i) {
    const TaggedUniform *u = find_uniform(info.uniforms[i]->tag);
    if (u) {
      const auto index = static_cast<std::uint8_t>(u - uniforms.data());
      map[i] = index;
      used |= std::uint32_t(1) << index;
    } else {
      map[i] = no_value;
      missing = true;
    }
  }
  shared.used = used;
  // With nothing to store, dirty is cleared before any UniformBlock is created.
  if (!used) {
    shared.dirty = 0;
    return;
  }
  // Members left out of a buffer's block would reach the shader as whatever the buffer
  // held; the default block keeps its program's values instead.
  if (missing && info.bind_point >= 0) {
    // Left fully dirty so that the next apply rebuilds it and throws again instead of storing a
    // partial block.
    shared.dirty = all_changed;
    throw incomplete_uniform_block(info.name);
  }
  shared.dirty = used;
  // An existing block keeps its place in the buffer chain; only its map and masks were refreshed.
  if (shared.block)
    return;
  shared.block = std::make_unique<UniformBlock>(info);
  if (info.bind_point >= 0) {
    if (!buffer)
      buffer = std::make_unique<Buffer>();
    // Each new buffer-backed block is linked after the current chain end and becomes the new end.
    shared.block->use_buffer(buffer.get(), last_block);
    last_block = shared.block.get();
  }
}

void ProgramData::store_block(SharedBlock &shared, const ProgramReflection::UniformBlockInfo &info) {
  const std::uint8_t *map = shared.index_map();
  for (std::size_t i = 0; i < info.uniforms.size(); ++i) {
    const ProgramReflection::UniformInfo &member = *info.uniforms[i];
    if (map[i] == no_value || (member.type & sampler_or_image_bits))
      continue;
    store_member(*shared.block, member, uniforms[map[i]]);
  }
}

void ProgramData::store_member(UniformBlock &block, const ProgramReflection::UniformInfo &member,
                               const TaggedUniform &value) {
  const unsigned char *values = data.data() + value.data_offset;
  const auto member_type = static_cast<DataType>(member.type);
  // When the types match and are not boolean, the values are stored straight from the store's
  // bytes.
  if (value.type == member_type && !is_boolean(member_type)) {
    block.store(member, value.array_size, values);
    return;
  }
  // Booleans of the default block have no upload call.
  if (is_boolean(member_type) && member.block->bind_point < 0)
    return;
  // Conversion covers no more elements than the member holds, with an array size of 0 counting as
  // one. A 4-element value going into a non-array member converts 1.
  const unsigned count = std::min(value.array_size, std::max(member.array_size, 1u));
  // converted is a scratch buffer that every conversion reuses.
  convert_elements(static_cast<DataType>(value.type), values, member_type, count, converted);
  block.store(member, count, converted.data());
}

void ProgramData::size_buffer() {
  const std::uint64_t required = last_block->get_required_buffer_size(dynamic);
  const std::uint64_t minimum = last_block->get_required_buffer_size(false);
  // Storage is reallocated only when the buffer is smaller than the non-dynamic requirement; it
  // then gets the requirement computed with the dynamic flag.
  if (buffer->get_size() >= minimum)
    return;
  // A buffer that already had storage is replaced first.
  if (buffer->get_size())
    replace_buffer();
  buffer->storage(required, dynamic ? DYNAMIC : STATIC);
}

}  // namespace Qel::GL
