#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/window_private.h"

namespace Qel::Graphics {

void Window::platform_init(unsigned width, unsigned height) {
  const Display::Private &dpy = display.get_private();
  XSetWindowAttributes attr = {};
  attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                    EnterWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask |
                    FocusChangeMask;
  priv->window = XCreateWindow(dpy.display, dpy.root_window, 0, 0, width, height, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attr);
}

void Window::platform_cleanup() {
  if (priv->window)
    XDestroyWindow(display.get_private().display, priv->window);
}

bool Window::event(const XEvent &ev) {
  switch (ev.type) {
  case KeyPress:
  case KeyRelease:
  case ButtonPress:
  case ButtonRelease:
  case MotionNotify:
    signal_input_event.emit(ev);
    return true;
  case FocusIn:
    signal_got_focus.emit();
    return true;
  case FocusOut:
    signal_lost_focus.emit();
    return true;
  default:
    return false;
  }
}

}  // namespace Qel::Graphics
