/*
 * Brings GL in line with a PipelineState before a draw. apply sends only the groups whose change
 * bits are set, and treats everything as changed when the device last applied a different state.
 * For that, the device and the state keep links to each other (last_pipeline and device), which
 * each side clears when it goes away or is replaced. The device's per-space binding records let
 * unused resources and reset_gl_state unbind only what is actually held. Pending edits of objects
 * the state names, such as samplers, the vertex setup and the framebuffer, are flushed here even
 * when the state itself did not change.
 */
#include "gl/backends/opengl/pipeline_state.h"

#include <algorithm>
#include <stdexcept>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture.h"
#include "gl/core/uniform_block.h"
#include "gl/core/vertex_setup.h"

namespace Qel::GL {

namespace {

// One extent of a rectangle clipped to [0, limit), in 64 bits so that an all-ones extent
// reaches the far edge without wrapping.
void clip_extent(std::int32_t start, std::uint32_t length, std::uint32_t limit, GLint &clipped_start,
                 GLsizei &clipped_length) {
  // For example, start -5, length 20 and limit 10 give first 0 and end min(15, 10) = 10, so the
  // length is 10. A rectangle wholly outside gives an end below first and a length of 0.
  const std::int64_t first = std::max<std::int64_t>(start, 0);
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + length, limit);
  clipped_start = static_cast<GLint>(first);
  clipped_length = static_cast<GLsizei>(std::max<std::int64_t>(end - first, 0));
}

struct ClippedRect {
  GLint x, y;
  GLsizei width, height;
};

// Viewport and scissor are clipped to the framebuffer's own size, because the state's rectangles
// may be larger or start off-screen.
ClippedRect clip(const Rect &r, const Framebuffer &f) {
  ClippedRect c;
  clip_extent(r.x, r.width, f.get_width(), c.x, c.width);
  clip_extent(r.y, r.height, f.get_height(), c.y, c.height);
  return c;
}

template<typename Flags>
void check_binding(const Flags &record, std::int32_t binding) {
  // A negative binding, or one past the device's record, throws before any GL call, so the record
  // index used afterwards stays in range.
  if (binding < 0 || static_cast<std::size_t>(binding) >= record.size())
    throw std::out_of_range("OpenGLPipelineState::apply");
}

void apply_uniform_block(OpenGLDevice &dev, const PipelineState &state, const PipelineState::BoundResource &r) {
  const Program *program = state.get_shader_program();
  const UniformBlock *block = r.get_block();
  // A non-negative binding binds the block's offset and size within its buffer, or the whole
  // buffer when the record has no block. Binding -1 with a program uploads the default uniforms.
  // Other negative bindings send nothing.
  if (r.binding >= 0) {
    check_binding(dev.bound_uniform_blocks, r.binding);
    const Buffer *buffer = r.get_buffer();
    if (block)
      glBindBufferRange(GL_UNIFORM_BUFFER, r.binding, buffer ? buffer->get_id() : 0,
                        static_cast<GLintptr>(block->get_offset()), static_cast<GLsizeiptr>(block->get_data_size()));
    else
      glBindBufferBase(GL_UNIFORM_BUFFER, r.binding, buffer->get_id());
    dev.bound_uniform_blocks[r.binding] = 1;
  } else if (r.binding == -1 && program) {
    // The default blocks go to the program the program group made current, through its
    // setters, each reading from the 16-byte slot of its uniform; each block sends only the
    // values it holds, and a later one wins where two hold the same uniform.
    for (const UniformBlock *b: state.get_default_blocks())
      program->upload_uniforms(b->get_data_pointer(), b->get_stored_locations());
  }
}

// What the device holds at the binding of the record's own space; the other spaces keep
// theirs, which belong to other records.
void unbind(OpenGLDevice &dev, PipelineState::BoundResource::Kind space, std::size_t i) {
  switch (space) {
  case PipelineState::BoundResource::TEXTURE:
    // The size test lets reset_gl_state try every index up to the largest record in each space; a
    // zero entry means nothing is bound there.
    if (i < dev.bound_tex_targets.size() && dev.bound_tex_targets[i]) {
      if (ARB_direct_state_access)
        glBindTextureUnit(static_cast<GLuint>(i), 0);
      else {
        // Without named binding, the unit must be made active, and the texture unbound from the
        // target the record kept for it.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(dev.bound_tex_targets[i], 0);
      }
      dev.bound_tex_targets[i] = 0;
    }
    break;
  case PipelineState::BoundResource::STORAGE_IMAGE:
    if (i < dev.bound_storage_textures.size() && dev.bound_storage_textures[i]) {
      glBindImageTexture(static_cast<GLuint>(i), 0, 0, GL_TRUE, 0, GL_READ_ONLY, GL_RGBA8);
      dev.bound_storage_textures[i] = 0;
    }
    break;
  case PipelineState::BoundResource::UNIFORM_BLOCK:
    if (i < dev.bound_uniform_blocks.size() && dev.bound_uniform_blocks[i]) {
      glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
      dev.bound_uniform_blocks[i] = 0;
    }
    break;
  case PipelineState::BoundResource::STORAGE_BUFFER:
    if (i < dev.bound_storage_buffers.size() && dev.bound_storage_buffers[i]) {
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
      dev.bound_storage_buffers[i] = 0;
    }
    break;
  default:
    break;
  }
}

}  // namespace

void OpenGLPipelineState::apply() const {
  const PipelineState &state = static_cast<const PipelineState &>(*this);
  Device &dev = Device::get_current();
  // What every apply may send, whatever the state holds.
  static const RequireOnce programs{ARB_shader_objects};
  static const RequireOnce vertex_arrays{ARB_vertex_array_object};
  static const RequireOnce framebuffers{EXT_framebuffer_object};
  // A state last applied on another device is unlinked there. Everything is sent again here,
  // because that device's GL state says nothing about this one's.
  if (device && device != &dev) {
    device->last_pipeline = nullptr;
    device = nullptr;
    changes = CHANGED_ALL;
  }
  // Runs only when no state is recorded as applied on this device, e.g. the first apply or one
  // after reset_gl_state.
  if (!dev.last_pipeline)
    OpenGLTexture::unbind_scratch();
  if (dev.last_pipeline != this) {
    changes = CHANGED_ALL;
    // Forgotten now, so that a failure below leaves no state that believes it is applied.
    forget_last(dev);
  }

  const Framebuffer *framebuffer = state.get_framebuffer();
  // Viewport and scissor depend on the framebuffer's size, so a framebuffer change resends both.
  if (changes & (CHANGED_FRAMEBUFFER | CHANGED_VIEWPORT | CHANGED_SCISSOR))
    apply_framebuffer(framebuffer, changes);
  if (changes & CHANGED_PROGRAM)
    apply_program(dev);
  if (changes & CHANGED_RESOURCES)
    apply_resources(dev);
  // Also for the records apply_resources passed over as unchanged.
  refresh_samplers();
  if (changes & CHANGED_VERTEX_SETUP)
    apply_vertex_setup(dev);
  else
    refresh_vertex_setup();
  // A patch size of 0 sends nothing and needs no tessellation support.
  if ((changes & CHANGED_PATCH_SIZE) && state.get_patch_size() != 0) {
    static const RequireOnce tessellation{ARB_tessellation_shader};
    glPatchParameteri(GL_PATCH_VERTICES, state.get_patch_size());
  }
  apply_fixed_function();

  // Linking comes last, so an exception above leaves changes set and the next apply sends those
  // groups again.
  device = &dev;
  dev.last_pipeline = this;
  changes = 0;
}

void OpenGLPipelineState::apply_framebuffer(const Framebuffer *framebuffer, std::uint32_t changed) const {
  const PipelineState &state = static_cast<const PipelineState &>(*this);
  if (changed & CHANGED_FRAMEBUFFER) {
    // With no framebuffer, 0 is bound, and viewport and scissor are left as they were.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer ? framebuffer->get_id() : 0);
    if (framebuffer) {
      // Attachment changes are GL work, not a change of what the state names.
      Framebuffer &f = const_cast<Framebuffer &>(*framebuffer);
      if (f.get_changes())
        f.refresh();
      // Throws before viewport and scissor are touched when the attachments do not form a complete
      // framebuffer.
      f.require_complete();
    }
  }
  if (!framebuffer)
    return;
  if (changed & (CHANGED_FRAMEBUFFER | CHANGED_VIEWPORT)) {
    ClippedRect v = clip(state.get_viewport(), *framebuffer);
    glViewport(v.x, v.y, v.width, v.height);
  }
  if (changed & (CHANGED_FRAMEBUFFER | CHANGED_SCISSOR)) {
    ClippedRect s = clip(state.get_scissor(), *framebuffer);
    // A scissor that covers the whole framebuffer after clipping acts like no scissor test, so the
    // test is switched off instead.
    if (s.x == 0 && s.y == 0 && static_cast<unsigned>(s.width) == framebuffer->get_width() &&
        static_cast<unsigned>(s.height) == framebuffer->get_height())
      glDisable(GL_SCISSOR_TEST);
    else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(s.x, s.y, s.width, s.height);
    }
  }
}

void OpenGLPipelineState::apply_resources(OpenGLDevice &dev) const {
  const PipelineState &state = static_cast<const PipelineState &>(*this);
  // After a change of state, changes equals CHANGED_ALL and every record is sent; otherwise only
  // records marked changed. Used records bind their object, unused ones unbind their binding in
  // their own space, and every visited record's flag is cleared.
  const bool all = changes == CHANGED_ALL;
  for (const PipelineState::BoundResource &r: state.get_resources()) {
    if (!r.changed && !all)
      continue;
    if (r.used) {
      switch (r.type) {
      case PipelineState::BoundResource::UNIFORM_BLOCK:
        apply_uniform_block(dev, state, r);
        break;
      case PipelineState::BoundResource::STORAGE_BUFFER: {
        static const RequireOnce storage{ARB_shader_storage_buffer_object};
        static const RequireOnce buffer_bindings{ARB_uniform_buffer_object};
        check_binding(dev.bound_storage_buffers, r.binding);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, r.binding, r.get_buffer()->get_id());
        dev.bound_storage_buffers[r.binding] = 1;
        break;
      }
      case PipelineState::BoundResource::TEXTURE: {
        check_binding(dev.bound_tex_targets, r.binding);
        const Texture &texture = *r.get_texture();
        std::uint32_t &bound = dev.bound_tex_targets[r.binding];
        if (ARB_direct_state_access)
          glBindTextureUnit(r.binding, texture.get_id());
        else {
          glActiveTexture(GL_TEXTURE0 + r.binding);
          // GL keeps one binding per target on a unit, so a texture of another target would stay
          // bound beside the new one.
          if (bound && bound != texture.get_target())
            glBindTexture(bound, 0);
          glBindTexture(texture.get_target(), texture.get_id());
        }
        bound = texture.get_target();
        static const RequireOnce samplers{ARB_sampler_objects};
        Sampler &sampler = const_cast<Sampler &>(*r.get_sampler());
        // The sampler goes to the same unit, and its pending parameter edits are flushed after
        // binding.
        glBindSampler(r.binding, sampler.get_id());
        if (sampler.get_changes())
          sampler.refresh();
        break;
      }
      case PipelineState::BoundResource::STORAGE_IMAGE: {
        static const RequireOnce images{ARB_shader_image_load_store};
        check_binding(dev.bound_storage_textures, r.binding);
        // The format GL holds: a swizzled format has no image format of its own.
        const Texture &texture = *r.get_texture();
        // Binds level 0 with all layers, for reading and writing.
        glBindImageTexture(r.binding, texture.get_id(), 0, GL_TRUE, 0, GL_READ_WRITE,
                           get_gl_pixelformat(texture.get_storage_format()));
        dev.bound_storage_textures[r.binding] = 1;
        break;
      }
      default:
        break;
      }
    } else if (r.binding >= 0)
      unbind(dev, r.space, static_cast<std::size_t>(r.binding));
    r.changed = false;
  }
}

// Edits of the objects a state names are not changes of the state, yet GL must see them
// before the next draw.
void OpenGLPipelineState::refresh_samplers() const {
  for (const PipelineState::BoundResource &r: static_cast<const PipelineState &>(*this).get_resources())
    if (r.type == PipelineState::BoundResource::TEXTURE && r.get_sampler()->get_changes())
      const_cast<Sampler &>(*r.get_sampler()).refresh();
}

// The setup is bound already: the state is the device's last one.
void OpenGLPipelineState::refresh_vertex_setup() const {
  const VertexSetup *setup = static_cast<const PipelineState &>(*this).get_vertex_setup();
  if (setup && setup->get_changes())
    const_cast<VertexSetup &>(*setup).refresh();
}

void OpenGLPipelineState::apply_vertex_setup(OpenGLDevice &dev) const {
  const VertexSetup *setup = static_cast<const PipelineState &>(*this).get_vertex_setup();
  if (!setup) {
    glBindVertexArray(0);
    return;
  }
  glBindVertexArray(setup->get_id());
  VertexSetup &s = const_cast<VertexSetup &>(*setup);
  if (s.get_changes())
    s.refresh();
  // Some drivers cannot restart primitives; batches are then never joined with restart
  // indices, so nothing needs the index.
  if (!OpenGLBatch::check_restart(false))
    return;
  // The restart index is the largest value of the index type: all ones in 32 bits for
  // UNSIGNED_INT, otherwise in 16 bits.
  const std::uint32_t index = setup->get_index_type() == UNSIGNED_INT ? 0xFFFFFFFF : 0xFFFF;
  if (index == dev.primitive_restart_index)
    return;
  // A stored index of 0 means restart was never enabled on this device, so it is enabled once
  // before the first index is set.
  if (!dev.primitive_restart_index)
    glEnable(GL_PRIMITIVE_RESTART);
  glPrimitiveRestartIndex(index);
  dev.primitive_restart_index = index;
}

void OpenGLPipelineState::apply_fixed_function() const {
  const PipelineState &state = static_cast<const PipelineState &>(*this);
  if (changes & CHANGED_FACE_CULL) {
    glFrontFace(state.get_front_face() == CLOCKWISE ? GL_CW : GL_CCW);
    // A NON_MANIFOLD front face turns culling off even when a cull mode is set, and the winding is
    // still sent as counter-clockwise.
    if (state.get_face_cull() != NO_CULL && state.get_front_face() != NON_MANIFOLD) {
      glEnable(GL_CULL_FACE);
      glCullFace(state.get_face_cull() == CULL_FRONT ? GL_FRONT : GL_BACK);
    } else
      glDisable(GL_CULL_FACE);
  }
  if (changes & CHANGED_DEPTH_TEST) {
    const DepthTest &depth = state.get_depth_test();
    if (depth.enabled) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(get_gl_predicate(depth.compare));
    } else
      glDisable(GL_DEPTH_TEST);
    glDepthMask(depth.write);
  }
  if (changes & CHANGED_STENCIL_TEST) {
    const StencilTest &stencil = state.get_stencil_test();
    if (stencil.enabled) {
      glEnable(GL_STENCIL_TEST);
      // The all-ones compare mask makes every stencil bit take part in the test.
      glStencilFunc(get_gl_predicate(stencil.compare), static_cast<GLint>(stencil.reference), 0xFFFFFFFF);
      glStencilOp(get_gl_stencil_op(stencil.stencil_fail_op), get_gl_stencil_op(stencil.depth_fail_op),
                  get_gl_stencil_op(stencil.depth_pass_op));
    } else
      glDisable(GL_STENCIL_TEST);
  }
  if (changes & CHANGED_BLEND) {
    const Blend &blend = state.get_blend();
    if (blend.enabled) {
      glEnable(GL_BLEND);
      glBlendEquation(get_gl_blend_equation(blend.equation));
      glBlendFunc(get_gl_blend_factor(blend.src_factor), get_gl_blend_factor(blend.dst_factor));
      glBlendColor(blend.constant.r, blend.constant.g, blend.constant.b, blend.constant.a);
      glColorMask((blend.write_mask & WRITE_RED) != 0, (blend.write_mask & WRITE_GREEN) != 0,
                  (blend.write_mask & WRITE_BLUE) != 0, (blend.write_mask & WRITE_ALPHA) != 0);
    } else {
      glDisable(GL_BLEND);
      // Resetting the colour mask here means the blend's write mask applies only while blending is
      // enabled.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    const Framebuffer *framebuffer = state.get_framebuffer();
    // Alpha to coverage is enabled only for a framebuffer with more than one sample; with no
    // framebuffer it is always disabled.
    if (blend.alpha_to_coverage && framebuffer && framebuffer->get_format().get_samples() > 1)
      glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
      glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  }
}

void OpenGLPipelineState::apply_program(OpenGLDevice &dev) const {
  const Program *program = static_cast<const PipelineState &>(*this).get_shader_program();
  glUseProgram(program ? program->get_id() : 0);
  set_clip_distances(dev, program ? program->get_reflection().n_clip_distances : 0);
}

// Enables the first n clip distances and disables the ones the device had above n; e.g. going from
// 4 to 2 disables only distances 2 and 3. The count is kept on the device, so a repeated n sends
// nothing.
void OpenGLPipelineState::set_clip_distances(OpenGLDevice &dev, unsigned n) {
  if (n == dev.n_clip_distances)
    return;
  for (unsigned i = 0; i < n; ++i)
    glEnable(GL_CLIP_DISTANCE0 + i);
  for (unsigned i = n; i < dev.n_clip_distances; ++i)
    glDisable(GL_CLIP_DISTANCE0 + i);
  dev.n_clip_distances = n;
}

OpenGLPipelineState::~OpenGLPipelineState() {
  // The device must not keep pointing at a destroyed state.
  if (device)
    device->last_pipeline = nullptr;
}

// Clears the link on both sides, so the state last applied resends everything at its next apply.
void OpenGLPipelineState::forget_last(OpenGLDevice &dev) {
  if (dev.last_pipeline)
    dev.last_pipeline->device = nullptr;
  dev.last_pipeline = nullptr;
}

// Leaves the context with no program, vertex array or clip distances, every recorded binding in
// every space unbound, and depth, stencil and blend disabled; depth writes are turned back on. It
// does nothing when no state is recorded as applied.
void OpenGLPipelineState::reset_gl_state() {
  Device &dev = Device::get_current();
  if (!dev.last_pipeline)
    return;

  glUseProgram(0);
  glBindVertexArray(0);
  set_clip_distances(dev, 0);

  const std::size_t bindings = std::max({dev.bound_tex_targets.size(), dev.bound_storage_textures.size(),
                                          dev.bound_uniform_blocks.size(), dev.bound_storage_buffers.size()});
  // Each index is tried in all four spaces, and unbind skips indices past a space's record or with
  // nothing bound.
  for (std::size_t i = 0; i < bindings; ++i)
    for (auto space: {PipelineState::BoundResource::TEXTURE, PipelineState::BoundResource::STORAGE_IMAGE,
                      PipelineState::BoundResource::UNIFORM_BLOCK, PipelineState::BoundResource::STORAGE_BUFFER})
      unbind(dev, space, i);

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  forget_last(dev);
}

}  // namespace Qel::GL
