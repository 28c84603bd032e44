#ifndef QEL_GL_BACKENDS_OPENGL_PIPELINE_STATE_H
#define QEL_GL_BACKENDS_OPENGL_PIPELINE_STATE_H

#include <cstdint>
#include "core/noncopyable.h"

namespace Qel::GL {

class Framebuffer;
class OpenGLDevice;

// The GL half of a pipeline state: which groups changed since it was last applied, and
// the device it was applied to. The unit of reuse is the state object: applying the same
// object again sends only what its setters changed since, applying another object sends
// every group of that object.
class OpenGLPipelineState: public NonCopyable {
public:
  // Change bits, one per group of the state.
  enum : std::uint32_t {
    CHANGED_FRAMEBUFFER = 0x1,  // also forces viewport and scissor
    CHANGED_VIEWPORT = 0x2,
    CHANGED_SCISSOR = 0x4,
    CHANGED_PROGRAM = 0x8,      // with the clip distances
    CHANGED_RESOURCES = 0x10,
    CHANGED_VERTEX_SETUP = 0x40,  // with primitive restart
    CHANGED_FACE_CULL = 0x80,
    CHANGED_DEPTH_TEST = 0x100,
    CHANGED_STENCIL_TEST = 0x200,
    CHANGED_BLEND = 0x400,      // with alpha to coverage
    CHANGED_PRIMITIVE_TYPE = 0x800,
    CHANGED_PATCH_SIZE = 0x1000,
    CHANGED_ALL = 0xFFFFFFFF,
  };

  // Sends the state to the current device: every group when another state was applied
  // there since, or the state was applied elsewhere; otherwise only the changed groups and
  // binding records, and the edits of its vertex setup and samplers that GL has not seen
  // yet. A binding at or past its device record throws std::out_of_range
  // "OpenGLPipelineState::apply" before any GL call for that record. On an error the
  // calls made stay made and the state is not recorded as applied.
  void apply() const;

  // Undoes the bindings and switches that applied states left on the current device and
  // forgets its last applied state; no GL call when none is recorded. Leaves alone what
  // the next apply sends anyway: framebuffer, viewport, scissor, samplers, culling,
  // colour mask, alpha to coverage, primitive restart and patch size.
  static void reset_gl_state();

  // The device forgets its last applied state, which forgets the device; the next apply
  // on it sends everything. For GL edits that replace what a recorded state bound.
  static void forget_last(OpenGLDevice &);

  // Enables GL_CLIP_DISTANCE0 up to n and disables those above, each only when the
  // device's count differs.
  static void set_clip_distances(OpenGLDevice &, unsigned n);

  std::uint32_t get_changes() const { return changes; }

protected:
  OpenGLPipelineState() = default;
  // The device that has it as its last state forgets it; no GL call.
  ~OpenGLPipelineState() override;

  // Set by the front end's setters; 0 after a completed apply.
  mutable std::uint32_t changes = 0;

private:
  void apply_framebuffer(const Framebuffer *, std::uint32_t changed) const;
  void apply_program(OpenGLDevice &) const;
  void apply_resources(OpenGLDevice &) const;
  void apply_vertex_setup(OpenGLDevice &) const;
  void refresh_samplers() const;
  void refresh_vertex_setup() const;
  void apply_fixed_function() const;

  // Null unless this is the last state applied to that device.
  mutable OpenGLDevice *device = nullptr;
};

}  // namespace Qel::GL

#endif
