#ifndef QEL_GRAPHICS_WINDOW_H
#define QEL_GRAPHICS_WINDOW_H

#include <memory>
#include <sigc++/signal.h>
#include "core/noncopyable.h"

union _XEvent;
typedef union _XEvent XEvent;

namespace Qel::Graphics {

class Display;

// A top-level X window of a display. The display's event pump hands it the events
// of its X window (event), which it turns into signals.
class Window: public NonCopyable {
public:
  struct Private;

  sigc::signal<void, const XEvent &> signal_input_event;  // keys, buttons, pointer motion
  sigc::signal<void> signal_got_focus;
  sigc::signal<void> signal_lost_focus;

  Window(Display &, unsigned width, unsigned height);
  ~Window() override;

  Display &get_display() const { return display; }

  // Off, the display drops the release-press pairs of a held key.
  void set_keyboard_autorepeat(bool a) { kbd_autorepeat = a; }
  bool get_keyboard_autorepeat() const { return kbd_autorepeat; }

  // Reacts to one event of this window; false for event types it does not handle.
  bool event(const XEvent &);

  const Private &get_private() const { return *priv; }

private:
  void platform_init(unsigned width, unsigned height);
  void platform_cleanup();

  Display &display;
  bool kbd_autorepeat = true;
  std::unique_ptr<Private> priv;
};

}  // namespace Qel::Graphics

#endif
