#ifndef QEL_GRAPHICS_WINDOW_H
#define QEL_GRAPHICS_WINDOW_H

#include <memory>
#include <string>
#include <sigc++/signal.h>
#include "core/noncopyable.h"

union _XEvent;
typedef union _XEvent XEvent;

namespace Qel::Graphics {

class Display;
struct Monitor;

// How a window is presented; copied into the window.
struct WindowOptions {
  int left = 0;
  int top = 0;
  bool user_position = false;  // left and top apply; otherwise the window manager places it
  unsigned width = 640;        // client area
  unsigned height = 480;
  bool fullscreen = false;
  const Monitor *fullscreen_monitor = nullptr;  // null: the monitor of the desktop mode
  bool fullscreen_exclusive = true;  // other outputs off, window at (0, 0), pointer grabbed
  bool resizable = false;
};

// A top-level X window of a display, windowed or covering a monitor in full screen
// (which switches that monitor's video mode while the window is shown). The display's
// event pump hands it the events of its X window (event), which it turns into signals.
// The window is created hidden, titled with the application's name.
class Window: public NonCopyable {
public:
  struct Private;

  sigc::signal<void, const XEvent &> signal_input_event;  // keys, buttons, pointer motion
  sigc::signal<void> signal_got_focus;
  sigc::signal<void> signal_lost_focus;
  sigc::signal<void, int, int> signal_move;                // left, top, once stored
  sigc::signal<void, unsigned, unsigned> signal_resize;    // width, height, once stored
  sigc::signal<void, int, int, int, int, const XEvent &> signal_expose;  // x, y, width, height
  sigc::signal<void> signal_close;                         // the window manager asks to close

  Window(Display &, unsigned width, unsigned height, bool fullscreen = false);
  Window(Display &, const WindowOptions &);
  ~Window() override;

  void show();
  void hide();
  // Applies new options; a visible window that enters or leaves full screen is hidden
  // and shown again. Size and position changes are signalled once the server confirms.
  void reconfigure(const WindowOptions &);

  void show_cursor(bool);
  void warp_pointer(int x, int y);
  void set_title(const std::string &);

  // Off, the display drops the release-press pairs of a held key.
  void set_keyboard_autorepeat(bool a) { kbd_autorepeat = a; }
  bool get_keyboard_autorepeat() const { return kbd_autorepeat; }

  const WindowOptions &get_options() const { return options; }
  Display &get_display() const { return display; }
  bool is_visible() const { return visible; }
  // The X window id (an XID).
  unsigned long get_x_window() const;

  // Reacts to one event of this window; false for event types it does not handle.
  bool event(const XEvent &);

  const Private &get_private() const { return *priv; }

private:
  void init();
  void use_desktop_monitor();
  void set_fullscreen_mode();
  void platform_init();
  void platform_cleanup();
  void platform_show();
  void platform_hide();
  void platform_reconfigure(bool fullscreen_changed);
  void configured(const XEvent &);

  Display &display;
  WindowOptions options;
  bool visible = false;
  bool kbd_autorepeat = true;
  bool resize_pending = false;
  bool move_pending = false;
  std::unique_ptr<Private> priv;
};

}  // namespace Qel::Graphics

#endif
