#ifndef QEL_GL_RENDER_WINDOW_VIEW_H
#define QEL_GL_RENDER_WINDOW_VIEW_H

#include <sigc++/trackable.h>
#include "gl/backends/opengl/window_view.h"
#include "gl/render/view.h"

namespace Qel::Graphics {
class Window;
}

namespace Qel::GL {

// A view drawing into a window's own framebuffer, following the window's size: each
// resize reaches the framebuffer and the camera's aspect ratio. A frame ends with the
// buffer swap of the device that was current when the view was made.
class WindowView: public View, public OpenGLWindowView, public sigc::trackable {
public:
  // invalid_operation "no current device" without a device.
  explicit WindowView(Graphics::Window &window);

  // The window's current size.
  unsigned get_width() const override;
  unsigned get_height() const override;

  // The frame, then the buffer swap.
  void render() override;
  const Framebuffer &get_target() const override { return OpenGLWindowView::get_target(); }

  // The window's resize signal comes here.
  void window_resized(unsigned width, unsigned height);

private:
  Graphics::Window &window;
};

}  // namespace Qel::GL

#endif
