/*
 * Ties a View to a window: it creates the system framebuffer, follows the window's resize signal,
 * and applies the current size at once. render draws the frame and then hands over to the OpenGL
 * window view.
 */
#include "gl/render/window_view.h"

#include "gl/core/device.h"
#include "graphics/window.h"

namespace Qel::GL {

WindowView::WindowView(Graphics::Window &w):
  OpenGLWindowView(Device::get_current()),
  window(w)
{
  create_system_framebuffer();
  window.signal_resize.connect(sigc::mem_fun(*this, &WindowView::window_resized));
  // Sizes the framebuffer and the camera now, before any resize signal arrives.
  window_resized(window.get_options().width, window.get_options().height);
}

unsigned WindowView::get_width() const { return window.get_options().width; }

unsigned WindowView::get_height() const { return window.get_options().height; }

void WindowView::render() {
  View::render();
  OpenGLWindowView::render();
}

void WindowView::window_resized(unsigned width, unsigned height) {
  resize_framebuffer(width, height);
  update_camera_aspect(width, height);
}

}  // namespace Qel::GL
