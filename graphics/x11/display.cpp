#include <stdexcept>
#include <string>
#include <sigc++/adaptors/bind.h>
#include <sigc++/functors/mem_fun.h>
#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/error_dialog.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/randr.h"
#include "graphics/x11/window_private.h"
#include "io/console.h"
#include "strings/format.h"
#include "strings/lexical.h"

namespace Qel::Graphics {

namespace {

// The queue of X errors, shared by every display: libX11 reports errors through one
// process-wide handler, long after the request that caused them.
bool error_pending = false;
std::string error_message;
// The serial number of the request that caused the queued error.
unsigned long error_serial = 0;

// Taken during static initialisation, so it exists whenever libX11 reports an error.
IO::Console &error_console = IO::Console::instance(2);

void write_error_console(const std::string &text) {
  // One write per message, so that the lines of other writers never cut into it.
  error_console.do_write(text.data(), text.size());
}

int x_error_handler(::Display *display, XErrorEvent *event) {
  // This runs inside libX11, which must never see an exception.
  try {
    char text[128];
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::string code = lexical_cast<std::string>(static_cast<int>(event->request_code));
    char request[128];
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof(request));
    std::string message = format("Request %s failed with %s [%08X]", std::string(request),
                                 std::string(text), static_cast<unsigned>(event->resourceid));
    if (error_pending)
      write_error_console(format("Discarding error: %s\n", message));
    else {
      write_error_console(format("%s\n", message));
      error_message = message;
      error_serial = event->serial;
      error_pending = true;
    }
  } catch (...) {
  }
  return 0;
}

}  // namespace

Display::Display(const std::string &name):
  priv(std::make_unique<Private>())
{
  priv->display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!priv->display)
    throw std::runtime_error("XOpenDisplay");
  try {
    XSetErrorHandler(x_error_handler);
    priv->root_window = RootWindow(priv->display, DefaultScreen(priv->display));
    err_dialog = std::make_unique<ErrorDialog>(*this);
    priv->randr = std::make_unique<X11Randr>(priv->display, priv->root_window);
    layout.enumerate(*priv->randr);
  } catch (...) {
    XCloseDisplay(priv->display);
    throw;
  }
}

Display::~Display() {
  priv->randr.reset();
  XCloseDisplay(priv->display);
  priv.reset();
  err_dialog.reset();
}

void Display::check_error() {
  if (!error_pending)
    return;
  error_pending = false;
  throw std::runtime_error(error_message);
}

void discard_errors_from(unsigned long first_serial) {
  if (error_pending && error_serial >= first_serial)
    error_pending = false;
}

bool Display::process_events() {
  int pending = XPending(priv->display);
  if (!pending)
    return false;

  for (int read = 0; read < pending; ) {
    XEvent event;
    XNextEvent(priv->display, &event);
    ++read;
    check_error();

    auto found = priv->windows.find(event.xany.window);
    if (found == priv->windows.end())
      continue;
    Window &window = *found->second;

    // An auto-repeated key arrives as a release and a press with one time stamp.
    if (event.type == KeyRelease && !window.get_keyboard_autorepeat() && read < pending) {
      XEvent next;
      XPeekEvent(priv->display, &next);
      if (next.type == KeyPress && next.xkey.window == event.xkey.window &&
          next.xkey.time == event.xkey.time && next.xkey.keycode == event.xkey.keycode) {
        XNextEvent(priv->display, &next);
        ++read;
        continue;
      }
    }
    window.event(event);
  }
  return true;
}

void Display::add_window(Window &window) {
  priv->windows[window.get_private().window] = &window;
  window.signal_got_focus.connect(sigc::bind(sigc::mem_fun(*this, &Display::window_got_focus), std::ref(window)));
  window.signal_lost_focus.connect(sigc::mem_fun(*this, &Display::window_lost_focus));
}

void Display::remove_window(Window &window) {
  priv->windows.erase(window.get_private().window);
  if (focus_window == &window)
    focus_window = nullptr;
}

void Display::set_mode(const VideoMode &mode, bool exclusive) {
  layout.set_mode(*priv->randr, mode, exclusive);
}

void Display::restore_mode() {
  layout.restore_mode(*priv->randr);
}

}  // namespace Qel::Graphics
