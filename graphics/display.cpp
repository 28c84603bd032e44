/*
 * Pumps X events once per frame and turns focus moving between our windows and none into signals.
 */
#include "graphics/display.h"
#include "graphics/window.h"

namespace Qel::Graphics {

void Display::tick() {
  check_error();
  // Compared after the pump, so focus passing between two of our windows emits nothing.
  Window *had_focus = focus_window;
  while (process_events()) { }
  if (had_focus && !focus_window)
    signal_lost_focus.emit();
  else if (!had_focus && focus_window)
    signal_got_focus.emit();
}

void Display::window_got_focus(Window &w) {
  focus_window = &w;
}

void Display::window_lost_focus() {
  focus_window = nullptr;
}

}  // namespace Qel::Graphics
