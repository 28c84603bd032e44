#ifndef QEL_GL_BACKENDS_OPENGL_COMMANDS_H
#define QEL_GL_BACKENDS_OPENGL_COMMANDS_H

#include <cstdint>
#include "gl/core/color.h"

namespace Qel::GL {

class Batch;
class PipelineState;
class QueryPool;

// The value one attachment is cleared to: the colour of a colour attachment, the depth of
// a depth attachment, the stencil value of a stencil attachment. {depth, stencil}
// serves a depth and a stencil attachment alike.
struct ClearValue {
  Color color;
  float depth = 1.0f;
  std::int32_t stencil = 0;

  ClearValue(const Color &c): color(c) { }
  ClearValue(float d, std::int32_t s): depth(d), stencil(s) { }
};

// Where the renderer's GL work is issued. The renderer hands it the state of the next
// operation through use_pipeline; every command that draws applies that state right
// before its GL call, so that only the groups that changed reach the driver.
class OpenGLCommands {
public:
  // Not owned. Null also resets the GL state that applied states left behind.
  void use_pipeline(const PipelineState *);

  // Clears every attachment of the state's framebuffer to its value, one per attachment
  // in format order, under the state's scissor and write masks. invalid_operation
  // "OpenGLCommands::clear" without a state or a framebuffer in it; no values: no GL call.
  void clear(const ClearValue *values);
  // Draws the batch's indices from its place in the index buffer of the state's vertex
  // setup. invalid_operation "OpenGLCommands::draw" without a state.
  void draw(const Batch &);
  // The same with "OpenGLCommands::draw_instanced"; requires GL_ARB_draw_instanced.
  void draw_instanced(const Batch &, unsigned instances);
  // invalid_operation "OpenGLCommands::dispatch_compute" without a state; requires
  // GL_ARB_compute_shader.
  void dispatch_compute(unsigned x, unsigned y, unsigned z);
  // Copies the whole of the state's multisampled framebuffer into its resolve textures,
  // without applying the state; the framebuffer stays bound for reading and drawing.
  // invalid_operation "OpenGLCommands::resolve_multisample" without a state or a
  // framebuffer; requires GL_EXT_framebuffer_blit.
  void resolve_multisample();

  // std::out_of_range "OpenGLCommands::begin_query" for an index past the pool's
  // query objects, before any GL call.
  void begin_query(const QueryPool &, unsigned index);
  // Ends the pool's active query; one query per target is active at a time.
  void end_query(const QueryPool &, unsigned index);

  void submit();

private:
  const PipelineState *pipeline = nullptr;
};

}  // namespace Qel::GL

#endif
