#ifndef QEL_GL_RENDER_RENDERER_H
#define QEL_GL_RENDER_RENDERER_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/renderer.h"
#include "gl/core/face_cull.h"
#include "gl/core/matrix.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/tag.h"
#include "gl/materials/program_data.h"

namespace Qel::GL {

class Batch;
class Buffer;
class Camera;
class Framebuffer;
class Program;
class QueryPool;
class Sampler;
class Texture;
class VertexSetup;

// The drawing front end through which every drawable reaches the GPU. Callers describe
// what they want as a stack of render states; each draw turns the current state into
// changes of one pipeline state, which the commands send to GL. A frame lies between
// begin and end; drawing code changes state only between push_state and pop_state, and
// leaves the stack as it found it.
//
// Bindings (textures, uniform data, blocks) live in lists shared by all states: a state
// owns the first entries of each, and a push/pop pair that binds the same things again
// reuses the entries its predecessor left, so steady frames allocate nothing.
class Renderer: public OpenGLRenderer {
public:
  // The current render state. Every pointer refers to an object owned elsewhere; a null
  // rectangle, test or blend stands for the default.
  struct State {
    std::uint64_t object_key = 0;
    const Camera *camera = nullptr;
    Matrix model_matrix;
    const Framebuffer *framebuffer = nullptr;
    const Rect *viewport = nullptr;
    const Rect *scissor = nullptr;
    std::uint32_t texture_count = 0;
    const Program *shader_program = nullptr;
    std::uint32_t shader_data_count = 0;
    std::uint32_t block_count = 0;
    const VertexSetup *vertex_setup = nullptr;
    FaceWinding front_face = COUNTERCLOCKWISE;
    CullMode face_cull = NO_CULL;
    const DepthTest *depth_test = nullptr;
    const StencilTest *stencil_test = nullptr;
    const Blend *blend = nullptr;
    std::int32_t object_lod = 0;
  };

  struct BoundProgramData {
    const ProgramData *shader_data = nullptr;
    // The data's generation when it was last applied.
    std::uint32_t generation = 0;
  };

  struct BoundTexture {
    Tag tag;
    std::int32_t binding = -1;      // in the current program; -1: not looked up
    std::int32_t replaced_by = -1;  // a later entry of the same tag; -1: none
    const Texture *texture = nullptr;
    const Sampler *sampler = nullptr;  // null: an image
    std::int32_t level = -1;           // -1: all levels
  };

  struct BoundBlock {
    Tag tag;
    std::int32_t binding = -1;
    std::int32_t replaced_by = -1;
    const Buffer *buffer = nullptr;
    // Bound as a uniform block rather than as a storage block.
    bool uniform = false;
  };

  // Pushes a state for its scope and pops it again, also when an exception passes.
  class Push {
  public:
    explicit Push(Renderer &r): renderer(r) { renderer.push_state(); }
    Push(const Push &) = delete;
    Push &operator=(const Push &) = delete;
    ~Push() { renderer.pop_state(); }

  private:
    Renderer &renderer;
  };

  // Takes "_placeholder.png" (for textures still loading) and "_linear_clamp.samp" (for
  // textures given without a sampler) from the global resources.
  Renderer();
  Renderer(const Renderer &) = delete;
  Renderer &operator=(const Renderer &) = delete;

  // invalid_operation "Renderer::begin" while a frame is begun.
  void begin();
  // invalid_operation "Renderer::end" without a frame or with states still pushed.
  // Withdraws everything the frame bound from GL.
  void end();
  // A copy of the current state on top. invalid_operation "Renderer::push_state" outside
  // a frame.
  void push_state();
  // stack_underflow "Renderer::pop_state" when only the frame's base state is left.
  void pop_state();
  // Valid until the next push_state.
  const State &get_state() const { return *state; }

  // The setters write the current state; only between begin and end.
  void set_object_key(std::uint64_t key) { state->object_key = key; }
  void set_matrix(const Matrix &matrix);
  // The camera's uniforms go with every draw; the model matrix becomes the identity.
  void set_camera(const Camera *camera);
  void set_framebuffer(const Framebuffer *framebuffer) { state->framebuffer = framebuffer; }
  void set_viewport(const Rect *rect) { state->viewport = rect; }
  void set_scissor(const Rect *rect) { state->scissor = rect; }
  void set_vertex_setup(const VertexSetup *setup) { state->vertex_setup = setup; }
  void set_front_face(FaceWinding winding) { state->front_face = winding; }
  void set_face_cull(CullMode cull) { state->face_cull = cull; }
  void set_depth_test(const DepthTest *test) { state->depth_test = test; }
  void set_stencil_test(const StencilTest *test) { state->stencil_test = test; }
  void set_blend(const Blend *blend) { state->blend = blend; }
  void set_level_of_detail(std::int32_t lod) { state->object_lod = lod; }
  // With data, the data is added as by add_shader_data.
  void set_shader_program(const Program *program, const ProgramData *data = nullptr);
  // Applied to the program after the renderer's own and the camera's uniforms, in the
  // order added.
  void add_shader_data(const ProgramData &data);
  // Under the tag's sampler uniform. A managed texture reports the use to its manager,
  // which may start loading it; one not loaded draws as the placeholder. A null sampler
  // is the linear clamping one. A null texture unbinds the tag's unit.
  void set_texture(Tag tag, const Texture *texture, const Sampler *sampler = nullptr) {
    set_texture_level(tag, texture, -1, sampler);
  }
  // One level (0), or all levels (-1).
  void set_texture_level(Tag tag, const Texture *texture, std::int32_t level, const Sampler *sampler);
  // Level 0 as a read-write image.
  void set_storage_texture(Tag tag, const Texture *texture);
  void set_storage_block(Tag tag, const Buffer *buffer);
  // A whole buffer as the uniform block of that name, for data laid out by hand.
  void set_uniform_block(Tag tag, const Buffer &buffer);

  // Uploads the batch's pending indices and draws it with the current state.
  // invalid_operation "Renderer::apply_state" without a program;
  // LinAl::not_invertible when the model matrix has no normal matrix.
  void draw(const Batch &batch);
  void draw_instanced(const Batch &batch, unsigned count);
  void dispatch(unsigned x, unsigned y, unsigned z);
  // One value per attachment of the state's framebuffer, in format order; null clears
  // nothing. Depth and colour are cleared even when the last draw switched their writes off.
  void clear(const ClearValue *values);
  // invalid_operation "Renderer::resolve_multisample" without a framebuffer.
  void resolve_multisample();
  void begin_query(const QueryPool &pool, unsigned index);
  void end_query(const QueryPool &pool, unsigned index);
  void write_buffer(Buffer &buffer, std::uint64_t offset, std::uint64_t size, const void *data);

  // What the last draw, clear or resolve handed to the commands.
  const PipelineState &get_pipeline_state() const { return pipeline_state; }
  // The renderer's own uniforms: "world_obj_matrix" and "world_obj_normal_matrix".
  const ProgramData &get_standard_data() const { return standard_shdata; }
  // All entries, the current state's first.
  const std::vector<BoundTexture> &get_texture_bindings() const { return texture_stack; }

private:
  void apply_state();
  void apply_framebuffer();
  void apply_batch(const Batch &batch);
  void apply_shader_data(bool long_list);
  void apply_textures(bool program_changed);
  void apply_blocks(bool program_changed);
  void publish_model_matrix();
  void add_block(Tag tag, const Buffer *buffer, bool uniform);
  void trim_shader_data();
  void trim_textures();
  void trim_blocks();

  PipelineState pipeline_state;
  std::uint32_t frame_index = 0;
  std::uint8_t changed = 0;
  std::vector<State> state_stack;
  State *state = nullptr;
  ProgramData standard_shdata;
  std::vector<BoundProgramData> shdata_stack;
  std::vector<BoundBlock> block_stack;
  std::vector<BoundTexture> texture_stack;
  const Texture *default_texture = nullptr;
  const Sampler *default_sampler = nullptr;
  const PipelineState *last_pipeline = nullptr;
};

}  // namespace Qel::GL

#endif
