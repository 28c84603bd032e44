/*
 * Turns a stack of render states into one pipeline state and a command stream: begin makes a base
 * state, push_state copies the top one, the setters edit it, and each draw, dispatch, clear or
 * resolve first copies the parts it needs into pipeline_state. Texture, uniform-data and block
 * bindings sit in three lists shared by all states, and each state owns a prefix of each list,
 * counted in the state. When the next pushed state binds the same things, it reuses the entries a
 * popped state left behind; otherwise those entries are trimmed. The bits in changed and the
 * generation kept per entry let apply_state skip reapplying uniforms when nothing moved.
 */
#include "gl/render/renderer.h"

#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/data_type.h"
#include "gl/core/program.h"
#include "gl/core/query_pool.h"
#include "gl/core/sampler.h"
#include "gl/core/texture.h"
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_setup.h"
#include "gl/except.h"
#include "gl/render/camera.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

// Names under which publish_model_matrix stores the model matrix and its normal matrix in
// standard_shdata.
constexpr Tag world_obj_matrix_tag("world_obj_matrix");
constexpr Tag world_obj_normal_matrix_tag("world_obj_normal_matrix");

// Bits of Renderer::changed.
constexpr std::uint8_t MATRIX_CHANGED = 0x02;
// Set whenever add_shader_data appends an entry rather than reusing one, so the next apply_state
// reapplies every store even though no generation moved.
constexpr std::uint8_t SHADER_DATA_ADDED = 0x10;

// Covers every framebuffer: the back end clips rectangles to its size.
const Rect whole_framebuffer;

// Used in place of a state's null depth test, stencil test or blend; clear also falls back on the
// depth test and blend when writes are off.
const DepthTest default_depth_test;
const StencilTest default_stencil_test;
const Blend default_blend;

// The first `count` entries keep their marks only for entries among them.
template<typename Entry>
void trim(std::vector<Entry> &list, std::uint32_t count) {
  // Without this, an entry whose replacement lies past count would stay skipped after the
  // replacement is dropped. Example: entries 0 and 2 share a tag and count is 2, so entry 0 loses
  // its mark 2 and entry 2 goes.
  for (std::uint32_t i = 0; i < count; ++i)
    if (list[i].replaced_by >= static_cast<std::int32_t>(count))
      list[i].replaced_by = -1;
  list.resize(count);
}

// Marks the last entry of the tag as replaced by the entry about to be appended.
template<typename Entry>
void mark_replaced(std::vector<Entry> &list, Tag tag) {
  // Searching from the end finds the newest entry of the tag, which is the one still applied.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].tag == tag) {
      // The current size is the index the new entry takes once pushed, so callers mark before
      // push_back; with three entries the mark is 3.
      list[i].replaced_by = static_cast<std::int32_t>(list.size());
      return;
    }
}

// Applying packs a store's values into its blocks and uploads them; the values, which is
// what callers hand over as constant, stay as they are.
void apply_data(const ProgramData &data, const Program &program, PipelineState &state, unsigned frame) {
  const_cast<ProgramData &>(data).apply(program, state, frame);
}

}  // namespace

Renderer::Renderer() {
  state_stack.reserve(16);
  shdata_stack.reserve(32);
  texture_stack.reserve(32);
  // Looked up once and kept, so set_texture_level can substitute them without a lookup on each
  // call.
  DataFile::Collection &resources = Resources::get_global();
  default_texture = &resources.get<Texture>("_placeholder.png");
  default_sampler = &resources.get<Sampler>("_linear_clamp.samp");
}

void Renderer::begin() {
  if (state)
    throw invalid_operation("Renderer::begin");
  // Advanced once per frame and passed to every refresh and uniform apply of that frame.
  ++frame_index;
  state_stack.emplace_back();
  state = &state_stack.back();
  // The new state's identity, not the last frame's matrix, goes with the first draw.
  changed |= MATRIX_CHANGED;
}

void Renderer::end() {
  // Zero states means no frame has begun; more than one means a push_state is still waiting for
  // its pop_state.
  if (state_stack.size() != 1)
    throw invalid_operation("Renderer::end");
  OpenGLRenderer::end();
  state = nullptr;
  state_stack.clear();
  texture_stack.clear();
  shdata_stack.clear();
  pipeline_state.reset();
}

void Renderer::push_state() {
  if (state_stack.empty())
    throw invalid_operation("Renderer::push_state");
  // Within the reserved room the copy moves nothing; beyond it the vector grows once.
  state_stack.push_back(state_stack.back());
  // Taken again because push_back may move the states. The copy carries the counts, so the new
  // state starts owning the same prefixes as its parent, and the counts never fall from the bottom
  // of the stack to its top.
  state = &state_stack.back();
}

void Renderer::pop_state() {
  if (state_stack.size() <= 1)
    throw stack_underflow("Renderer::pop_state");
  // Entries that the popped state appended stay past the restored counts, where the binding calls
  // can reuse or trim them.
  state_stack.pop_back();
  state = &state_stack.back();
  // Flagged without comparing, since the popped state may have held another matrix.
  changed |= MATRIX_CHANGED;
}

void Renderer::set_matrix(const Matrix &matrix) {
  state->model_matrix = matrix;
  changed |= MATRIX_CHANGED;
}

void Renderer::set_camera(const Camera *camera) {
  state->camera = camera;
  set_matrix(Matrix());
}

void Renderer::set_shader_program(const Program *program, const ProgramData *data) {
  state->shader_program = program;
  if (program && data)
    add_shader_data(*data);
}

void Renderer::add_shader_data(const ProgramData &data) {
  const std::uint32_t n = state->shader_data_count;
  // An entry at the state's count was left by a popped state. If it is the same store, unchanged
  // since it was applied, the state takes it over without flagging a change. Example: push, add A
  // as entry 3, pop, push, add A again, and the count becomes 4 with nothing new appended.
  if (n < shdata_stack.size()) {
    const BoundProgramData &entry = shdata_stack[n];
    if (entry.shader_data == &data && entry.generation == data.get_generation()) {
      state->shader_data_count = n + 1;
      return;
    }
  }
  trim_shader_data();
  // Generation 0 is replaced by the store's own in apply_shader_data, and the SHADER_DATA_ADDED
  // bit forces that apply even when 0 would match.
  shdata_stack.push_back({&data, 0});
  state->shader_data_count = static_cast<std::uint32_t>(shdata_stack.size());
  changed |= SHADER_DATA_ADDED;
}

void Renderer::set_texture_level(Tag tag, const Texture *texture, std::int32_t level, const Sampler *sampler) {
  if (texture) {
    if (ResourceManager *manager = texture->get_manager())
      manager->resource_used(*texture);
    if (!texture->is_loaded())
      texture = default_texture;
    // A texture given without a sampler is still bound sampled, with the default sampler, so only
    // set_storage_texture makes image entries.
    if (!sampler)
      sampler = default_sampler;
  } else
    sampler = nullptr;

  const std::uint32_t n = state->texture_count;
  if (n < texture_stack.size()) {
    const BoundTexture &entry = texture_stack[n];
    if (entry.tag == tag && entry.texture == texture && entry.sampler == sampler && entry.level == level) {
      state->texture_count = n + 1;
      return;
    }
    trim_textures();
  }
  // Marks the tag's previous entry as replaced, so apply_textures binds only the newest entry of
  // each tag.
  mark_replaced(texture_stack, tag);
  texture_stack.push_back({tag, -1, -1, texture, sampler, level});
  state->texture_count = static_cast<std::uint32_t>(texture_stack.size());
}

void Renderer::set_storage_texture(Tag tag, const Texture *texture) {
  const std::uint32_t n = state->texture_count;
  if (n < texture_stack.size()) {
    const BoundTexture &entry = texture_stack[n];
    // Requiring a null sampler and level 0 keeps a sampled entry of the same texture from being
    // taken for this image.
    if (entry.tag == tag && entry.texture == texture && !entry.sampler && entry.level == 0) {
      state->texture_count = n + 1;
      return;
    }
    trim_textures();
  }
  mark_replaced(texture_stack, tag);
  texture_stack.push_back({tag, -1, -1, texture, nullptr, 0});
  state->texture_count = static_cast<std::uint32_t>(texture_stack.size());
}

void Renderer::set_storage_block(Tag tag, const Buffer *buffer) { add_block(tag, buffer, false); }

void Renderer::set_uniform_block(Tag tag, const Buffer &buffer) { add_block(tag, &buffer, true); }

void Renderer::add_block(Tag tag, const Buffer *buffer, bool uniform) {
  const std::uint32_t n = state->block_count;
  if (n < block_stack.size()) {
    const BoundBlock &entry = block_stack[n];
    if (entry.tag == tag && entry.buffer == buffer && entry.uniform == uniform) {
      state->block_count = n + 1;
      return;
    }
    trim_blocks();
  }
  mark_replaced(block_stack, tag);
  block_stack.push_back({tag, -1, -1, buffer, uniform});
  state->block_count = static_cast<std::uint32_t>(block_stack.size());
}

void Renderer::trim_shader_data() { shdata_stack.resize(state->shader_data_count); }
void Renderer::trim_textures() { trim(texture_stack, state->texture_count); }
void Renderer::trim_blocks() { trim(block_stack, state->block_count); }

void Renderer::draw(const Batch &batch) {
  apply_state();
  apply_batch(batch);
  commands.draw(batch);
}

void Renderer::draw_instanced(const Batch &batch, unsigned count) {
  apply_state();
  apply_batch(batch);
  commands.draw_instanced(batch, count);
}

void Renderer::dispatch(unsigned x, unsigned y, unsigned z) {
  apply_state();
  commands.use_pipeline(&pipeline_state);
  commands.dispatch_compute(x, y, z);
}

void Renderer::clear(const ClearValue *values) {
  apply_framebuffer();
  // Clearing honours the write masks, which the last draw may have switched off.
  if (!pipeline_state.get_depth_test().write)
    pipeline_state.set_depth_test(default_depth_test);
  // A later apply_state replaces these with the state's own depth test and blend.
  if (!pipeline_state.get_blend().write_mask)
    pipeline_state.set_blend(default_blend);
  commands.use_pipeline(&pipeline_state);
  commands.clear(values);
}

void Renderer::resolve_multisample() {
  if (!state->framebuffer)
    throw invalid_operation("Renderer::resolve_multisample");
  apply_framebuffer();
  commands.use_pipeline(&pipeline_state);
  commands.resolve_multisample();
}

void Renderer::begin_query(const QueryPool &pool, unsigned index) { commands.begin_query(pool, index); }
void Renderer::end_query(const QueryPool &pool, unsigned index) { commands.end_query(pool, index); }

void Renderer::write_buffer(Buffer &buffer, std::uint64_t offset, std::uint64_t size, const void *data) {
  buffer.sub_data(offset, size, data);
}

void Renderer::apply_framebuffer() {
  pipeline_state.set_framebuffer(state->framebuffer);
  pipeline_state.set_viewport(state->viewport ? *state->viewport : whole_framebuffer);
  pipeline_state.set_scissor(state->scissor ? *state->scissor : whole_framebuffer);
}

void Renderer::apply_batch(const Batch &batch) {
  if (batch.is_dirty())
    const_cast<Batch &>(batch).refresh(frame_index);
  pipeline_state.set_primitive_type(batch.get_type());
  if (batch.get_type() == PATCHES)
    pipeline_state.set_patch_size(static_cast<std::int32_t>(batch.get_patch_size()));
  commands.use_pipeline(&pipeline_state);
}

void Renderer::apply_state() {
  if (!state->shader_program)
    throw invalid_operation("Renderer::apply_state");
  apply_framebuffer();
  // last_pipeline is assigned only here, and always to this same object, so this is true only on
  // the renderer's first apply.
  const bool pipeline_changed = last_pipeline != &pipeline_state;
  last_pipeline = &pipeline_state;
  // Compared before the program is stored, so a new program causes all uniforms to be reapplied
  // and all bindings to be looked up again.
  const bool program_changed = pipeline_state.get_shader_program() != state->shader_program;
  pipeline_state.set_shader_program(state->shader_program);

  bool data_changed = (changed & SHADER_DATA_ADDED) || program_changed;
  // Entries past the state's own may name stores that went with their popped states.
  for (std::uint32_t i = 0; i < state->shader_data_count && !data_changed; ++i)
    data_changed = shdata_stack[i].generation != shdata_stack[i].shader_data->get_generation();
  // apply_shader_data walks the whole list, so the entries past the state's count must be trimmed
  // first.
  const bool long_list = shdata_stack.size() > state->shader_data_count;
  // A new matrix changes standard_shdata, so all data is reapplied; the flag is cleared only after
  // publishing succeeds.
  if (changed & MATRIX_CHANGED) {
    publish_model_matrix();
    changed &= ~MATRIX_CHANGED;
    apply_shader_data(long_list);
  } else if (data_changed || pipeline_changed || long_list)
    apply_shader_data(long_list);

  if (const VertexSetup *setup = state->vertex_setup) {
    for (const VertexArray *array: {setup->get_vertex_array(), setup->get_instance_array()})
      if (array && array->is_dirty())
        const_cast<VertexArray *>(array)->refresh(frame_index);
  }
  pipeline_state.set_vertex_setup(state->vertex_setup);
  pipeline_state.set_front_face(state->front_face);
  pipeline_state.set_face_cull(state->face_cull);

  apply_textures(program_changed);
  apply_blocks(program_changed);

  // Set on every apply, which also undoes any write masks that clear forced on.
  pipeline_state.set_depth_test(state->depth_test ? *state->depth_test : default_depth_test);
  pipeline_state.set_stencil_test(state->stencil_test ? *state->stencil_test : default_stencil_test);
  pipeline_state.set_blend(state->blend ? *state->blend : default_blend);
}

void Renderer::publish_model_matrix() {
  const Matrix &model = state->model_matrix;
  standard_shdata.uniform(world_obj_matrix_tag, model);
  // The normal matrix is the inverse transpose of the model matrix's upper-left 3×3; a uniform
  // scale by 2 gives 0.5 on the diagonal.
  LinAl::Matrix<float, 3, 3> upper;
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c)
      upper(r, c) = model(r, c);
  // Throws before the matrix change is cleared, so that the next draw tries again.
  const LinAl::Matrix<float, 3, 3> normal = LinAl::transpose(LinAl::inverse(upper));
  standard_shdata.uniform(world_obj_normal_matrix_tag, FLOAT_MAT3, 1, normal.data());
}

void Renderer::apply_shader_data(bool long_list) {
  if (long_list)
    trim_shader_data();
  const Program &program = *state->shader_program;
  pipeline_state.set_uniform_block(-1, nullptr);
  // Applied in this order: the renderer's matrices, then the camera's data, then every store in
  // the list.
  standard_shdata.apply(program, pipeline_state, frame_index);
  if (state->camera)
    apply_data(state->camera->get_shader_data(), program, pipeline_state, frame_index);
  for (BoundProgramData &entry: shdata_stack) {
    apply_data(*entry.shader_data, program, pipeline_state, frame_index);
    entry.generation = entry.shader_data->get_generation();
  }
  changed &= ~SHADER_DATA_ADDED;
}

void Renderer::apply_textures(bool program_changed) {
  if (texture_stack.size() > state->texture_count)
    trim_textures();
  const Program &program = *state->shader_program;
  for (BoundTexture &entry: texture_stack) {
    // Entries hidden now are looked up again when they come back.
    if (program_changed)
      entry.binding = -1;
    if (entry.replaced_by >= 0)
      continue;
    if (entry.binding < 0)
      entry.binding = program.get_uniform_binding(entry.tag);
    // A -1 result is stored, so the lookup repeats on each apply until the program has a uniform
    // for the tag.
    if (entry.binding < 0)
      continue;
    // A null texture unbinds the unit; a null sampler marks an image entry made by
    // set_storage_texture.
    if (!entry.texture)
      pipeline_state.set_texture(entry.binding, nullptr, -1, nullptr);
    else if (entry.sampler)
      pipeline_state.set_texture(entry.binding, entry.texture, entry.level, entry.sampler);
    else
      pipeline_state.set_image(entry.binding, entry.texture);
  }
}

void Renderer::apply_blocks(bool program_changed) {
  if (block_stack.size() > state->block_count)
    trim_blocks();
  const Program &program = *state->shader_program;
  for (BoundBlock &entry: block_stack) {
    if (program_changed)
      entry.binding = -1;
    if (entry.replaced_by >= 0 || !entry.buffer)
      continue;
    if (entry.binding < 0)
      entry.binding = program.get_uniform_block_binding(entry.tag);
    if (entry.binding < 0)
      continue;
    if (entry.uniform)
      pipeline_state.set_uniform_buffer(entry.binding, entry.buffer);
    else
      pipeline_state.set_storage_block(entry.binding, entry.buffer);
  }
}

}  // namespace Qel::GL
