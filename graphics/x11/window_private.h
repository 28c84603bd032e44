#ifndef QEL_GRAPHICS_X11_WINDOW_PRIVATE_H
#define QEL_GRAPHICS_X11_WINDOW_PRIVATE_H

#include <X11/Xlib.h>
#include "graphics/window.h"

namespace Qel::Graphics {

struct Window::Private {
  Atom wm_delete_window = 0;
  Cursor invisible_cursor = 0;
  bool reparented = false;  // the window manager put us into a frame of its own
  int frame_x = 0;          // our position inside that frame
  int frame_y = 0;
  ::Window window = 0;
};

}  // namespace Qel::Graphics

#endif
