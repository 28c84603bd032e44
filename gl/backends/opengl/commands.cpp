/*
 * Issues clears, indexed draws, compute dispatches, multisample resolves and queries against the
 * state most recently given to use_pipeline. Each drawing command first checks that a state is set
 * and, on its first run, that its extension is present. It then applies the state, so only changed
 * groups reach GL, and then makes its single GL call. The index count and byte offset of a draw
 * come from the batch.
 */
#include "gl/backends/opengl/commands.h"

#include <stdexcept>
#include "gl/except.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/batch.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/query_pool.h"

namespace Qel::GL {

void OpenGLCommands::use_pipeline(const PipelineState *state) {
  pipeline = state;
  if (!pipeline)
    OpenGLPipelineState::reset_gl_state();
}

void OpenGLCommands::clear(const ClearValue *values) {
  if (!pipeline || !pipeline->get_framebuffer())
    throw invalid_operation("OpenGLCommands::clear");
  // Checked after validation, so a missing framebuffer throws even when values is null.
  if (!values)
    return;
  static const RequireOnce clear_buffer{QEL_clear_buffer};
  pipeline->apply();
  GLint draw_buffer = 0;
  // Takes one ClearValue per attachment, so values must hold at least as many entries as the
  // format has attachments.
  for (FrameAttachment a: pipeline->get_framebuffer()->get_format()) {
    const ClearValue &value = *values++;
    const unsigned point = get_attachment_point(a);
    // Compares attachment points, not attachments, so any attachment at the depth point counts as
    // depth.
    if (point == get_attachment_point(DEPTH_ATTACHMENT))
      glClearBufferfv(GL_DEPTH, 0, &value.depth);
    else if (point == get_attachment_point(STENCIL_ATTACHMENT))
      glClearBufferiv(GL_STENCIL, 0, &value.stencil);
    else
      // The framebuffer lists its colour attachments as draw buffers in format order.
      glClearBufferfv(GL_COLOR, draw_buffer++, &value.color.r);
  }
}

namespace {

GLsizei count_indices(const Batch &batch) {
  // 600 bytes of 2-byte indices give 300 indices.
  return static_cast<GLsizei>(batch.get_data_size() / batch.get_index_size());
}

const void *index_offset(const Batch &batch) {
  // GL reads the pointer argument as a byte offset into the bound index buffer.
  return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(batch.get_offset()));
}

}  // namespace

void OpenGLCommands::draw(const Batch &batch) {
  if (!pipeline)
    throw invalid_operation("OpenGLCommands::draw");
  pipeline->apply();
  glDrawElements(batch.get_gl_primitive(), count_indices(batch), batch.get_gl_index_type(), index_offset(batch));
}

void OpenGLCommands::draw_instanced(const Batch &batch, unsigned instances) {
  if (!pipeline)
    throw invalid_operation("OpenGLCommands::draw_instanced");
  static const RequireOnce instanced{ARB_draw_instanced};
  pipeline->apply();
  glDrawElementsInstanced(batch.get_gl_primitive(), count_indices(batch), batch.get_gl_index_type(),
                          index_offset(batch), static_cast<GLsizei>(instances));
}

void OpenGLCommands::dispatch_compute(unsigned x, unsigned y, unsigned z) {
  if (!pipeline)
    throw invalid_operation("OpenGLCommands::dispatch_compute");
  static const RequireOnce compute{ARB_compute_shader};
  pipeline->apply();
  glDispatchCompute(x, y, z);
}

void OpenGLCommands::resolve_multisample() {
  if (!pipeline || !pipeline->get_framebuffer())
    throw invalid_operation("OpenGLCommands::resolve_multisample");
  static const RequireOnce blit{EXT_framebuffer_blit};
  // Pending attachment changes are GL work, not a change of what the state names.
  Framebuffer &framebuffer = const_cast<Framebuffer &>(*pipeline->get_framebuffer());
  const GLint w = static_cast<GLint>(framebuffer.get_width());
  const GLint h = static_cast<GLint>(framebuffer.get_height());
  const GLbitfield mask = get_gl_buffer_bits(framebuffer.get_format());
  if (ARB_direct_state_access) {
    // Pending attachment changes are applied first, so the blit uses the current attachments.
    if (framebuffer.get_changes())
      framebuffer.refresh();
    glBlitNamedFramebuffer(framebuffer.get_id(), framebuffer.get_resolve_id(), 0, 0, w, h, 0, 0, w, h, mask,
                           GL_NEAREST);
  } else {
    // Binding to GL_FRAMEBUFFER sets both read and draw, so refresh acts on this framebuffer
    // before the draw side is pointed at the resolve target.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get_id());
    if (framebuffer.get_changes())
      framebuffer.refresh();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.get_resolve_id());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
    // Rebinding for drawing leaves the framebuffer bound for both reading and drawing afterwards.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.get_id());
  }
}

void OpenGLCommands::begin_query(const QueryPool &pool, unsigned index) {
  if (index >= pool.get_query_count())
    throw std::out_of_range("OpenGLCommands::begin_query");
  glBeginQuery(pool.get_target(), pool.get_query(index));
}

// Unlike begin_query, the index is not checked or used; the query is ended by its target alone.
void OpenGLCommands::end_query(const QueryPool &pool, unsigned) { glEndQuery(pool.get_target()); }

// Flushes without waiting for GL to finish.
void OpenGLCommands::submit() { glFlush(); }

}  // namespace Qel::GL
