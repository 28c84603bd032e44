#ifndef QEL_GL_CORE_PIPELINE_STATE_H
#define QEL_GL_CORE_PIPELINE_STATE_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/pipeline_state.h"
#include "gl/core/blend.h"
#include "gl/core/depth_test.h"
#include "gl/core/face_cull.h"
#include "gl/core/primitive_type.h"
#include "gl/core/rect.h"
#include "gl/core/stencil_test.h"

namespace Qel::GL {

class Buffer;
class Framebuffer;
class Program;
class Sampler;
class Texture;
class UniformBlock;
class VertexSetup;

// Everything one draw needs: target, viewport and scissor, program, bound resources,
// vertex setup and the fixed-function states. A passive record: each setter stores its
// value and marks its group changed only when the value differs, and the GL half sends
// only the marked groups and the changed bindings. The objects it names are not owned.
class PipelineState: public OpenGLPipelineState {
public:
  // The resource at one binding point of one space: texture units, uniform-buffer,
  // storage-buffer and image bindings are numbered apart, so one number can hold one of
  // each. Records are kept sorted by binding, then space, and never removed; a cleared
  // record keeps its place with kind NONE, and applying it unbinds what the device holds
  // at that binding of its space, so that no shader reads stale data there.
  struct BoundResource {
    enum Kind : std::uint8_t {
      NONE = 0,
      UNIFORM_BLOCK = 1,
      STORAGE_BUFFER = 2,
      TEXTURE = 3,        // with a sampler
      STORAGE_IMAGE = 4,  // a texture without sampler
    };

    // -1 is a program's default uniform block. SPIR-V programs keep the descriptor set
    // from bit 20 up.
    std::int32_t binding = 0;
    Kind space = NONE;  // the kind whose bindings it numbers, NONE for none yet
    Kind type = NONE;
    mutable bool changed = false;  // since it was last applied
    bool used = false;             // an object is bound
    const void *object = nullptr;  // the UniformBlock or the Texture
    const void *second = nullptr;  // the Buffer, or the Sampler of a TEXTURE
    std::int32_t level = -1;       // of a texture; -1: all levels

    explicit BoundResource(std::int32_t b, Kind s = NONE): binding(b), space(s) { }

    const UniformBlock *get_block() const { return static_cast<const UniformBlock *>(object); }
    const Texture *get_texture() const { return static_cast<const Texture *>(object); }
    const Buffer *get_buffer() const { return static_cast<const Buffer *>(second); }
    const Sampler *get_sampler() const { return static_cast<const Sampler *>(second); }
  };

  PipelineState() = default;

  // Null: the window's own framebuffer.
  void set_framebuffer(const Framebuffer *);
  void set_viewport(const Rect &);
  void set_scissor(const Rect &);
  void set_shader_program(const Program *);
  void set_vertex_setup(const VertexSetup *);
  void set_primitive_type(PrimitiveType);
  // Vertices per patch; 0 leaves GL's setting alone.
  void set_patch_size(std::int32_t);
  void set_front_face(FaceWinding);
  void set_face_cull(CullMode);
  void set_depth_test(const DepthTest &);
  void set_stencil_test(const StencilTest &);
  // A constant component that is not a number always counts as a change.
  void set_blend(const Blend &);

  // A uniform block in the buffer it is placed in now; null clears the record. The
  // default block (a negative binding) counts as changed on every call, so that its values
  // reach the program each time; a block moved to another buffer counts as changed too.
  // Default blocks (binding -1) add up: each store sets its own, in order, the last
  // one set winning where two hold the same uniform; null clears them all.
  void set_uniform_block(std::int32_t binding, const UniformBlock *);
  // A uniform block in a buffer (kind UNIFORM_BLOCK), or a storage buffer alone
  // (kind STORAGE_BUFFER); no buffer clears the record.
  void set_buffer_block(std::int32_t binding, const UniformBlock *, const Buffer *);
  void set_storage_block(std::int32_t binding, const Buffer *buffer) { set_buffer_block(binding, nullptr, buffer); }
  // A whole buffer as a uniform block (kind UNIFORM_BLOCK without a block), for data laid
  // out by hand; null clears the record.
  void set_uniform_buffer(std::int32_t binding, const Buffer *buffer);
  // A texture sampled through a sampler, at one level (0) or all (-1); a null texture and
  // sampler clear the record. std::invalid_argument "PipelineState::set_texture" when only
  // one of them is given, invalid_operation "PipelineState::set_texture" for a level above 0.
  void set_texture(std::int32_t binding, const Texture *, std::int32_t level, const Sampler *);
  void set_texture(std::int32_t binding, const Texture *texture, const Sampler *sampler) {
    set_texture(binding, texture, -1, sampler);
  }
  // Level 0 of a texture as a read-write image; null clears the record.
  void set_image(std::int32_t binding, const Texture *);

  // Every group back to its default, marking only the groups that differed; the binding
  // records are cleared and marked changed where they held something, without marking
  // the resource group: they go with the next resource change.
  void reset();

  const Framebuffer *get_framebuffer() const { return framebuffer; }
  const Rect &get_viewport() const { return viewport; }
  const Rect &get_scissor() const { return scissor; }
  const Program *get_shader_program() const { return program; }
  const std::vector<BoundResource> &get_resources() const { return resources; }
  const std::vector<const UniformBlock *> &get_default_blocks() const { return default_blocks; }
  const VertexSetup *get_vertex_setup() const { return vertex_setup; }
  PrimitiveType get_primitive_type() const { return primitive_type; }
  std::int32_t get_patch_size() const { return patch_size; }
  FaceWinding get_front_face() const { return front_face; }
  CullMode get_face_cull() const { return face_cull; }
  const DepthTest &get_depth_test() const { return depth_test; }
  const StencilTest &get_stencil_test() const { return stencil_test; }
  const Blend &get_blend() const { return blend; }

private:
  BoundResource &get_resource(std::int32_t binding, BoundResource::Kind space);
  void set_block_record(std::int32_t binding, BoundResource::Kind space, BoundResource::Kind, const UniformBlock *,
                        const Buffer *, bool always);
  void set_texture_record(std::int32_t binding, BoundResource::Kind space, BoundResource::Kind, const Texture *,
                          std::int32_t level, const Sampler *);
  template<typename T>
  void set_field(T &field, const T &value, std::uint32_t bit);

  const Framebuffer *framebuffer = nullptr;
  Rect viewport;
  Rect scissor;
  const Program *program = nullptr;
  std::vector<BoundResource> resources;
  std::vector<const UniformBlock *> default_blocks;
  const VertexSetup *vertex_setup = nullptr;
  PrimitiveType primitive_type = TRIANGLES;
  std::int32_t patch_size = 0;
  FaceWinding front_face = COUNTERCLOCKWISE;
  CullMode face_cull = NO_CULL;
  DepthTest depth_test;
  StencilTest stencil_test;
  Blend blend;
};

}  // namespace Qel::GL

#endif
