#ifndef QEL_GL_BACKENDS_OPENGL_WINDOW_VIEW_H
#define QEL_GL_BACKENDS_OPENGL_WINDOW_VIEW_H

#include "gl/core/framebuffer.h"

namespace Qel::GL {

class Device;

// The GL half of a view of a window: the window's own framebuffer, which has no GL object
// and is always complete, with the buffers GL reports for it and the window's size, and
// the buffer swap that presents a frame.
class OpenGLWindowView {
public:
  virtual ~OpenGLWindowView() = default;

  OpenGLWindowView(const OpenGLWindowView &) = delete;
  OpenGLWindowView &operator=(const OpenGLWindowView &) = delete;

  const Framebuffer &get_target() const { return system_framebuffer; }
  // Swaps the buffers of the device the view was made on.
  virtual void render();

protected:
  // Records the device; the framebuffer has no format until create_system_framebuffer.
  explicit OpenGLWindowView(Device &);

  // Describes the window's buffers as asked of GL: colour, depth and stencil where the
  // window has them; colour and depth without framebuffer objects to ask through.
  void create_system_framebuffer();
  // No GL call: the window's framebuffer follows the window by itself.
  void resize_framebuffer(unsigned width, unsigned height);

private:
  Device &device;
  Framebuffer system_framebuffer{true};
};

}  // namespace Qel::GL

#endif
