/*
 * Implements the platform-independent half of Window. Construction registers the window with its
 * display and titles it, undoing both if anything throws. show and hide switch the monitor's video
 * mode for a full-screen window. reconfigure swaps in new options and rolls them back if the mode
 * change throws. The platform_* methods do the X work, and the display's error queue is checked so
 * that creation failures surface as exceptions. A full-screen window with no chosen monitor takes
 * the desktop mode's monitor before any mode is set.
 */
#include "graphics/window.h"
#include "core/application.h"
#include "graphics/display.h"
#include "graphics/x11/window_private.h"

namespace Qel::Graphics {

Window::Window(Display &d, unsigned width, unsigned height, bool fullscreen):
  display(d),
  priv(std::make_unique<Private>())
{
  options.width = width;
  options.height = height;
  options.fullscreen = fullscreen;
  init();
}

Window::Window(Display &d, const WindowOptions &o):
  display(d),
  options(o),
  priv(std::make_unique<Private>())
{
  init();
}

void Window::init() {
  // Must run before platform_init, which reads this monitor's position for a non-exclusive
  // full-screen window.
  if (options.fullscreen && !options.fullscreen_monitor)
    use_desktop_monitor();
  try {
    platform_init();
    display.add_window(*this);
    // Raises an X error queued by the creation, which platform_init has already synced in.
    Display::check_error();
    const std::string &title = Application::get_name();
    if (!title.empty())
      set_title(title);
  } catch (...) {
    // Nothing may keep pointing at a window that never finished construction.
    display.remove_window(*this);
    platform_cleanup();
    throw;
  }
}

Window::~Window() {
  display.remove_window(*this);
  platform_cleanup();
  // Only a shown full-screen window had a mode set by show, so only then is the mode restored.
  if (options.fullscreen && visible) {
    try {
      display.restore_mode();
    } catch (...) {
      // A destructor cannot report it; the desktop keeps the mode it has.
    }
  }
}

void Window::use_desktop_monitor() {
  options.fullscreen_monitor = display.get_desktop_mode().monitor;
}

void Window::show() {
  platform_show();
  visible = true;
  if (options.fullscreen) {
    set_fullscreen_mode();
    // Centres the pointer in the client area, e.g. at (320, 240) for a 640 by 480 window.
    warp_pointer(options.width / 2, options.height / 2);
  }
}

void Window::hide() {
  platform_hide();
  visible = false;
  if (options.fullscreen)
    display.restore_mode();
}

void Window::set_fullscreen_mode() {
  if (!options.fullscreen_monitor)
    use_desktop_monitor();
  const Monitor &monitor = *options.fullscreen_monitor;
  VideoMode mode(options.width, options.height);
  mode.monitor = &monitor;
  mode.rotation = monitor.desktop_settings.rotation;
  // A monitor turned on its side shows our width along its height.
  if (mode.rotation == ROTATE_RIGHT || mode.rotation == ROTATE_LEFT)
    std::swap(mode.width, mode.height);
  // E.g. a 1024 by 768 window on a ROTATE_LEFT monitor asks for a 768 by 1024 mode.
  display.set_mode(mode, options.fullscreen_exclusive);
}

void Window::reconfigure(const WindowOptions &new_options) {
  // These comparisons need the old options, so they are taken before options is replaced.
  bool fullscreen_changed = new_options.fullscreen != options.fullscreen;
  bool resized = new_options.width != options.width || new_options.height != options.height;
  bool moved = new_options.left != options.left || new_options.top != options.top;

  // A mode the monitor does not offer leaves the window as it was, options included.
  WindowOptions old_options = options;
  options = new_options;
  try {
    if (options.fullscreen && !options.fullscreen_monitor)
      use_desktop_monitor();
    if (visible) {
      if (options.fullscreen)
        set_fullscreen_mode();
      else if (fullscreen_changed)
        display.restore_mode();
    }
  } catch (...) {
    options = old_options;
    throw;
  }
  // The flags are set only once the mode change has gone through, so configured takes the next
  // matching ConfigureNotify as the confirmation.
  if (resized)
    resize_pending = true;
  if (moved)
    move_pending = true;
  // Runs last, with the new options in place; it may hide the window and show it again.
  platform_reconfigure(fullscreen_changed);
}

}  // namespace Qel::Graphics
