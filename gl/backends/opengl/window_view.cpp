/*
 * Describes and presents a window's default framebuffer. create_system_framebuffer asks GL which
 * buffers the window has and records them as the framebuffer's format, restoring any draw binding
 * it changed. Resizing only records the size, and render swaps the device's buffers.
 */
#include "gl/backends/opengl/window_view.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"

namespace Qel::GL {

namespace {

bool has_buffer(GLenum buffer) {
  GLint type = GL_NONE;
  // The object type is GL_NONE when the default framebuffer lacks that buffer.
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  return type != GL_NONE;
}

}  // namespace

OpenGLWindowView::OpenGLWindowView(Device &device_):
  device(device_)
{ }

void OpenGLWindowView::create_system_framebuffer() {
  if (!EXT_framebuffer_object) {
    // With nothing to query through, colour and depth are assumed.
    system_framebuffer.set_system_format((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
    return;
  }
  // The queries describe whatever is bound for drawing: the window's framebuffer must be.
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  if (previous)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  FrameFormat format;
  // A single-buffered window has no back buffer.
  if (has_buffer(GL_BACK) || has_buffer(GL_FRONT))
    format = (format, COLOR_ATTACHMENT);
  if (has_buffer(GL_DEPTH))
    format = (format, DEPTH_ATTACHMENT);
  if (has_buffer(GL_STENCIL))
    format = (format, STENCIL_ATTACHMENT);
  // The caller's draw framebuffer binding is put back.
  if (previous)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
  system_framebuffer.set_system_format(format);
}

void OpenGLWindowView::resize_framebuffer(unsigned width, unsigned height) {
  system_framebuffer.set_system_size(width, height);
}

void OpenGLWindowView::render() { device.get_context().swap_buffers(); }

}  // namespace Qel::GL
