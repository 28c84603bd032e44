#ifndef QEL_GRAPHICS_X11_WINDOW_PRIVATE_H
#define QEL_GRAPHICS_X11_WINDOW_PRIVATE_H

#include <X11/Xlib.h>
#include "graphics/window.h"

namespace Qel::Graphics {

struct Window::Private {
  ::Window window = 0;
};

}  // namespace Qel::Graphics

#endif
