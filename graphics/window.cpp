#include "graphics/window.h"
#include "graphics/display.h"
#include "graphics/x11/window_private.h"

namespace Qel::Graphics {

Window::Window(Display &d, unsigned width, unsigned height):
  display(d),
  priv(std::make_unique<Private>())
{
  platform_init(width, height);
  display.add_window(*this);
  try {
    Display::check_error();
  } catch (...) {
    // Nothing may keep pointing at a window that never finished construction.
    display.remove_window(*this);
    platform_cleanup();
    throw;
  }
}

Window::~Window() {
  platform_cleanup();
  display.remove_window(*this);
}

}  // namespace Qel::Graphics
