#ifndef QEL_GRAPHICS_DISPLAY_H
#define QEL_GRAPHICS_DISPLAY_H

#include <memory>
#include <string>
#include <vector>
#include <sigc++/signal.h>
#include "core/noncopyable.h"
#include "graphics/monitor.h"
#include "graphics/screen_layout.h"
#include "graphics/video_mode.h"

namespace Qel::Graphics {

class ErrorDialog;
class Window;

// The program's one connection to the X server. It reads the monitors and video modes
// once, keeps the registry of its windows and, once per frame, hands the pending X
// events to them (tick). X protocol errors are printed when they arrive and the first
// of them is thrown at the next check: the start of a tick, every event read, and the
// windows' own checks.
class Display: public NonCopyable {
public:
  struct Private;

  sigc::signal<void> signal_got_focus;   // a window of ours took the focus
  sigc::signal<void> signal_lost_focus;  // none of ours has it any more

  // An empty name means the server named by DISPLAY; std::runtime_error "XOpenDisplay"
  // when there is none. Makes an ErrorDialog the current error reporter.
  explicit Display(const std::string &name = std::string());
  ~Display() override;

  const std::vector<Monitor> &get_monitors() const { return layout.get_monitors(); }
  const Monitor *get_primary_monitor() const { return layout.get_primary_monitor(); }
  const std::vector<VideoMode> &get_video_modes() const { return layout.get_video_modes(); }
  const VideoMode &get_desktop_mode() const { return layout.get_desktop_mode(); }
  const VideoMode *find_mode(const VideoMode &m, float tolerance) const { return layout.find_mode(m, tolerance); }
  const VideoMode *find_mode(unsigned w, unsigned h) const { return layout.find_mode(w, h); }
  void set_mode(const VideoMode &, bool exclusive);
  void restore_mode();

  // One pass of the event pump: raises a queued X error, dispatches every pending event
  // and reports focus changes.
  void tick();
  // Dispatches the events pending now; false when there were none.
  bool process_events();
  // Throws the queued X error, if any.
  static void check_error();

  void add_window(Window &);
  void remove_window(Window &);

  const Private &get_private() const { return *priv; }

private:
  void window_got_focus(Window &);
  void window_lost_focus();

  ScreenLayout layout;
  std::unique_ptr<Private> priv;
  std::unique_ptr<ErrorDialog> err_dialog;
  Window *focus_window = nullptr;
};

}  // namespace Qel::Graphics

#endif
