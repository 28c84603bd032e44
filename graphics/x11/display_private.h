#ifndef QEL_GRAPHICS_X11_DISPLAY_PRIVATE_H
#define QEL_GRAPHICS_X11_DISPLAY_PRIVATE_H

#include <map>
#include <memory>
#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/randr.h"

namespace Qel::Graphics {

struct Display::Private {
  ::Window root_window = 0;
  ::Display *display = nullptr;
  std::unique_ptr<Randr> randr;
  std::map<::Window, Window *> windows;
};

// Drops the queued X error when the request that caused it was sent at or after
// first_serial (a NextRequest taken before), keeping any error queued before.
void discard_errors_from(unsigned long first_serial);

}  // namespace Qel::Graphics

#endif
