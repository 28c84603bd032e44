/*
 * Records the state of one draw and tracks what changed since it was last applied. Scalar groups
 * go through set_field, which sets a group bit in changes only when the new value differs.
 * Bindings live in the sorted resources vector: get_resource finds or inserts a record, and
 * set_block_record or set_texture_record fills it, flagging both the record and the resource
 * group. Default uniform blocks are also kept in call order in default_blocks.
 */
#include "gl/core/pipeline_state.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include "gl/core/uniform_block.h"
#include "gl/except.h"

namespace Qel::GL {

// T needs an operator==. An equal value leaves both the field and the bits alone, so repeating a
// setter between draws sends nothing.
template<typename T>
void PipelineState::set_field(T &field, const T &value, std::uint32_t bit) {
  if (value == field)
    return;
  field = value;
  changes |= bit;
}

void PipelineState::set_framebuffer(const Framebuffer *f) { set_field(framebuffer, f, CHANGED_FRAMEBUFFER); }
void PipelineState::set_viewport(const Rect &r) { set_field(viewport, r, CHANGED_VIEWPORT); }
void PipelineState::set_scissor(const Rect &r) { set_field(scissor, r, CHANGED_SCISSOR); }
void PipelineState::set_shader_program(const Program *p) { set_field(program, p, CHANGED_PROGRAM); }
void PipelineState::set_vertex_setup(const VertexSetup *s) { set_field(vertex_setup, s, CHANGED_VERTEX_SETUP); }
void PipelineState::set_primitive_type(PrimitiveType t) { set_field(primitive_type, t, CHANGED_PRIMITIVE_TYPE); }
void PipelineState::set_patch_size(std::int32_t s) { set_field(patch_size, s, CHANGED_PATCH_SIZE); }
// Winding and cull mode share one group bit, so a change to either sends both.
void PipelineState::set_front_face(FaceWinding w) { set_field(front_face, w, CHANGED_FACE_CULL); }
void PipelineState::set_face_cull(CullMode c) { set_field(face_cull, c, CHANGED_FACE_CULL); }
void PipelineState::set_depth_test(const DepthTest &t) { set_field(depth_test, t, CHANGED_DEPTH_TEST); }
void PipelineState::set_stencil_test(const StencilTest &t) { set_field(stencil_test, t, CHANGED_STENCIL_TEST); }
// Floats compare unequal to a NaN, so a constant holding one always counts as changed.
void PipelineState::set_blend(const Blend &b) { set_field(blend, b, CHANGED_BLEND); }

PipelineState::BoundResource &PipelineState::get_resource(std::int32_t binding, BoundResource::Kind space) {
  // Programs number their bindings densely, so a record mostly sits as far from the first
  // as its binding is from the first's; the search finds the others and new places.
  if (!resources.empty()) {
    // Widened to 64 bits because the difference of two 32-bit bindings can overflow. For records
    // at bindings 4, 5 and 6, asking for 6 gives guess 2, the third record.
    const std::int64_t guess = std::int64_t{binding} - resources.front().binding;
    if (guess >= 0 && guess < static_cast<std::int64_t>(resources.size())) {
      BoundResource &r = resources[static_cast<std::size_t>(guess)];
      // Space is checked too. One binding number can hold records of several spaces, which shifts
      // the later records off their guessed place.
      if (r.binding == binding && r.space == space)
        return r;
    }
  }
  auto i = std::lower_bound(resources.begin(), resources.end(), std::pair(binding, space),
                            [](const BoundResource &r, std::pair<std::int32_t, BoundResource::Kind> key) {
                              return std::pair(r.binding, r.space) < key;
                            });
  // Inserting at the lower bound keeps the order by binding, then space. The insertion may move
  // the vector, so a reference returned earlier is stale after the next new record.
  if (i == resources.end() || i->binding != binding || i->space != space)
    i = resources.insert(i, BoundResource(binding, space));
  return *i;
}

void PipelineState::set_uniform_block(std::int32_t binding, const UniformBlock *block) {
  if (binding == -1) {
    // Nothing set since the last clear: the record is already empty.
    if (!block && default_blocks.empty())
      return;
    // A null block drops every default block. Otherwise a block already listed is moved to the
    // end, so it is the one that wins: with [A, B], setting A gives [B, A], while setting B again
    // leaves the list as is.
    if (!block)
      default_blocks.clear();
    else if (default_blocks.empty() || default_blocks.back() != block) {
      std::erase(default_blocks, block);
      default_blocks.push_back(block);
    }
  }
  // The default block (negative binding) is handed to the program on every call.
  set_block_record(binding, BoundResource::UNIFORM_BLOCK, block ? BoundResource::UNIFORM_BLOCK : BoundResource::NONE,
                   block, block ? block->get_buffer() : nullptr, binding < 0);
}

void PipelineState::set_buffer_block(std::int32_t binding, const UniformBlock *block, const Buffer *buffer) {
  using Kind = BoundResource::Kind;
  // The space follows whether a block is given: a block means a uniform-buffer binding, and no
  // block means a storage-buffer binding.
  const Kind space = block ? Kind::UNIFORM_BLOCK : Kind::STORAGE_BUFFER;
  // Without a buffer the block is dropped too, so a cleared record names nothing.
  set_block_record(binding, space, buffer ? space : Kind::NONE, buffer ? block : nullptr, buffer, false);
}

void PipelineState::set_uniform_buffer(std::int32_t binding, const Buffer *buffer) {
  set_block_record(binding, BoundResource::UNIFORM_BLOCK, buffer ? BoundResource::UNIFORM_BLOCK : BoundResource::NONE,
                   nullptr, buffer, false);
}

void PipelineState::set_block_record(std::int32_t binding, BoundResource::Kind space, BoundResource::Kind kind,
                                     const UniformBlock *block, const Buffer *buffer, bool always) {
  BoundResource &r = get_resource(binding, space);
  // always skips the comparison, so the record is flagged even when nothing in it differs.
  if (!always && r.type == kind && r.object == block && r.second == buffer)
    return;
  r.type = kind;
  r.object = block;
  r.second = buffer;
  r.changed = true;
  r.used = kind != BoundResource::NONE;
  changes |= CHANGED_RESOURCES;
}

void PipelineState::set_texture(std::int32_t binding, const Texture *texture, std::int32_t level,
                                const Sampler *sampler) {
  // True when exactly one of the two is null.
  if (!texture != !sampler)
    throw std::invalid_argument("PipelineState::set_texture");
  if (level > 0)
    throw invalid_operation("PipelineState::set_texture");
  set_texture_record(binding, BoundResource::TEXTURE, texture ? BoundResource::TEXTURE : BoundResource::NONE, texture,
                     level, sampler);
}

void PipelineState::set_image(std::int32_t binding, const Texture *texture) {
  set_texture_record(binding, BoundResource::STORAGE_IMAGE,
                     texture ? BoundResource::STORAGE_IMAGE : BoundResource::NONE, texture, 0, nullptr);
}

void PipelineState::set_texture_record(std::int32_t binding, BoundResource::Kind space, BoundResource::Kind kind,
                                       const Texture *texture, std::int32_t level, const Sampler *sampler) {
  BoundResource &r = get_resource(binding, space);
  // The level is compared too, so the same texture at another level counts as a change.
  if (r.type == kind && r.object == texture && r.level == level && r.second == sampler)
    return;
  r.type = kind;
  r.object = texture;
  r.second = sampler;
  r.level = level;
  r.changed = true;
  r.used = texture != nullptr;
  changes |= CHANGED_RESOURCES;
}

void PipelineState::reset() {
  set_framebuffer(nullptr);
  set_viewport(Rect());
  set_scissor(Rect());
  set_shader_program(nullptr);
  set_vertex_setup(nullptr);
  set_primitive_type(TRIANGLES);
  set_patch_size(0);
  set_front_face(COUNTERCLOCKWISE);
  set_face_cull(NO_CULL);
  set_depth_test(DepthTest());
  set_stencil_test(StencilTest());
  set_blend(Blend());
  // Records stay in place as NONE so that applying them unbinds what the device holds; a record
  // that was already NONE needs no flag.
  for (BoundResource &r: resources) {
    if (r.type != BoundResource::NONE)
      r.changed = true;
    r.type = BoundResource::NONE;
    r.used = false;
    r.object = nullptr;
    r.second = nullptr;
  }
  default_blocks.clear();
}

}  // namespace Qel::GL
