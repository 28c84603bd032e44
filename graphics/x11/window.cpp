/*
 * Holds the X11 side of Window: creating, mapping, moving and destroying the top-level X window,
 * the invisible cursor and the title, and turning the window's X events into its signals.
 * Full-screen windows are override-redirect, so the window manager leaves them alone. Changing
 * that flag needs an unmapped window, so platform_reconfigure hides the window, waits for its
 * UnmapNotify and shows it again. configured matches ConfigureNotify events against the pending
 * flags set by reconfigure, correcting for a window manager frame.
 */
#include <chrono>
#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "graphics/display.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/window_private.h"

namespace Qel::Graphics {

namespace {

// The longest we wait for the server to report our own unmapping. A window that the
// window manager had already unmapped (iconified) never gets another UnmapNotify.
constexpr std::chrono::milliseconds unmap_wait_limit(1000);

struct UnmapSearch {
  ::Window window;
  // Set by the predicate when it sees a match, since the predicate itself never takes the event.
  bool found;
};

Bool find_unmap(::Display *, XEvent *event, XPointer arg) {
  auto *search = reinterpret_cast<UnmapSearch *>(arg);
  if (event->type == UnmapNotify && event->xunmap.window == search->window)
    search->found = true;
  // Never take the event: the display's pump still delivers it.
  return False;
}

// Polls the queue until this window's UnmapNotify appears or unmap_wait_limit runs out, and
// returns either way.
void wait_for_unmap(::Display *display, ::Window window) {
  UnmapSearch search{window, false};
  auto deadline = std::chrono::steady_clock::now() + unmap_wait_limit;
  for (;;) {
    XEvent event;
    // Reads what has arrived without blocking; the event stays queued because the predicate never
    // accepts it.
    XCheckIfEvent(display, &event, find_unmap, reinterpret_cast<XPointer>(&search));
    if (search.found)
      return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return;
    // Short naps: libX11 may already hold unread replies that poll cannot see.
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    // Sleeps at most 10 ms, or less if less time is left: with 4 ms left it polls for 4 ms.
    poll(&fd, 1, std::min<int>(left.count(), 10));
  }
}

// A resizable window gets empty hints (flags 0), which lifts a fixed size set before; otherwise
// the minimum and maximum both equal the current size.
void set_size_hints(::Display *display, ::Window window, const WindowOptions &options) {
  XSizeHints hints = {};
  if (!options.resizable) {
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = options.width;
    hints.min_height = hints.max_height = options.height;
  }
  XSetWMNormalHints(display, window, &hints);
}

}  // namespace

unsigned long Window::get_x_window() const {
  return priv->window;
}

void Window::platform_init() {
  const Display::Private &dpy = display.get_private();
  // Interned for real: an atom that does not exist yet would be 0, and any client
  // message carrying a 0 would then close the window.
  priv->wm_delete_window = XInternAtom(dpy.display, "WM_DELETE_WINDOW", False);

  XSetWindowAttributes attr = {};
  attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                    EnterWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask |
                    FocusChangeMask;
  // Override-redirect keeps the window manager from framing or placing a full-screen window.
  attr.override_redirect = options.fullscreen;

  int x = 0;
  int y = 0;
  // An exclusive full-screen window stays at (0, 0); a shared one sits at its monitor's position
  // on the root window.
  if (options.fullscreen && !options.fullscreen_exclusive) {
    x = options.fullscreen_monitor->current_settings.x;
    y = options.fullscreen_monitor->current_settings.y;
  }
  priv->window = XCreateWindow(dpy.display, dpy.root_window, x, y, options.width, options.height, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask | CWOverrideRedirect, &attr);
  // Makes the window manager send WM_DELETE_WINDOW instead of closing the connection; event turns
  // that message into signal_close.
  XSetWMProtocols(dpy.display, priv->window, &priv->wm_delete_window, 1);
  if (!options.resizable)
    set_size_hints(dpy.display, priv->window, options);
  // The creation's errors are to be raised by the constructor, so they must be in now.
  XSync(dpy.display, False);
}

void Window::platform_cleanup() {
  ::Display *x = display.get_private().display;
  // Each handle is zeroed after it is freed, so a repeated call frees nothing twice.
  if (priv->window)
    XDestroyWindow(x, priv->window);
  if (priv->invisible_cursor)
    XFreeCursor(x, priv->invisible_cursor);
  priv->window = 0;
  priv->invisible_cursor = 0;
}

void Window::platform_show() {
  ::Display *x = display.get_private().display;
  XMapRaised(x, priv->window);
  // A full-screen window keeps the position it was created at.
  if (options.user_position && !options.fullscreen)
    XMoveWindow(x, priv->window, options.left, options.top);
}

void Window::platform_hide() {
  XUnmapWindow(display.get_private().display, priv->window);
}

void Window::platform_reconfigure(bool fullscreen_changed) {
  ::Display *x = display.get_private().display;
  // Saved because hide clears visible.
  bool was_visible = visible;
  if (fullscreen_changed) {
    if (visible) {
      hide();
      // The override-redirect change must wait until the server has really unmapped the window.
      wait_for_unmap(x, priv->window);
    }
    // Takes effect at the next mapping.
    XSetWindowAttributes attr = {};
    attr.override_redirect = options.fullscreen;
    XChangeWindowAttributes(x, priv->window, CWOverrideRedirect, &attr);
  }

  // Rewritten every time, so a fixed size follows the new width and height or is lifted for a
  // resizable window.
  set_size_hints(x, priv->window, options);

  if (options.fullscreen && options.fullscreen_exclusive)
    XMoveResizeWindow(x, priv->window, 0, 0, options.width, options.height);
  else if (options.fullscreen) {
    const Monitor::Settings &at = options.fullscreen_monitor->current_settings;
    XMoveResizeWindow(x, priv->window, at.x, at.y, options.width, options.height);
  } else if (options.user_position)
    XMoveResizeWindow(x, priv->window, options.left, options.top, options.width, options.height);
  else
    XResizeWindow(x, priv->window, options.width, options.height);

  // Maps the window again with its new override-redirect setting and, for full screen, sets the
  // mode.
  if (was_visible && fullscreen_changed)
    show();
}

void Window::show_cursor(bool show) {
  const Display::Private &dpy = display.get_private();
  if (show) {
    XUndefineCursor(dpy.display, priv->window);
    return;
  }
  // Built once and kept until platform_cleanup.
  if (!priv->invisible_cursor) {
    // Pixmap contents start undefined, so the single pixel is cleared to 0; as both image and
    // mask, it draws nothing.
    Pixmap pixmap = XCreatePixmap(dpy.display, priv->window, 1, 1, 1);
    GC gc = XCreateGC(dpy.display, pixmap, 0, nullptr);
    XSetFunction(dpy.display, gc, GXclear);
    XDrawPoint(dpy.display, pixmap, gc, 0, 0);
    XFreeGC(dpy.display, gc);
    int screen = DefaultScreen(dpy.display);
    XColor black = {};
    black.pixel = BlackPixel(dpy.display, screen);
    // XCreatePixmapCursor needs a colour even though the empty mask hides every pixel.
    XQueryColor(dpy.display, DefaultColormap(dpy.display, screen), &black);
    priv->invisible_cursor = XCreatePixmapCursor(dpy.display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(dpy.display, pixmap);
  }
  XDefineCursor(dpy.display, priv->window, priv->invisible_cursor);
}

void Window::warp_pointer(int x, int y) {
  // With no source window, the pointer moves unconditionally to (x, y) relative to this window.
  XWarpPointer(display.get_private().display, 0, priv->window, 0, 0, 0, 0, x, y);
}

void Window::set_title(const std::string &title) {
  ::Display *x = display.get_private().display;
  // Copied because XTextProperty takes a non-const pointer; the bytes go out unchanged with
  // encoding STRING.
  std::string bytes = title;
  XTextProperty name;
  name.value = reinterpret_cast<unsigned char *>(bytes.data());
  name.encoding = XA_STRING;
  name.format = 8;
  name.nitems = bytes.size();
  XSetWMName(x, priv->window, &name);
  // Raised here, not at some later tick.
  XSync(x, False);
  Display::check_error();
}

bool Window::event(const XEvent &ev) {
  const Display::Private &dpy = display.get_private();
  switch (ev.type) {
  case KeyPress:
  case KeyRelease:
  case ButtonPress:
  case ButtonRelease:
  case MotionNotify:
    signal_input_event.emit(ev);
    return true;
  case EnterNotify:
    // A window manager does not focus override-redirect windows, so a full-screen one takes the
    // focus itself when the pointer enters.
    if (options.fullscreen)
      XSetInputFocus(dpy.display, priv->window, RevertToParent, CurrentTime);
    return true;
  case FocusIn:
    signal_got_focus.emit();
    return true;
  case FocusOut:
    signal_lost_focus.emit();
    return true;
  case Expose:
    signal_expose.emit(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height, ev);
    return true;
  case MapNotify:
    // The grab waits for the mapping, because grabbing an unviewable window fails; the pointer is
    // confined to the window, and events still arrive through normal selection.
    if (options.fullscreen && options.fullscreen_exclusive)
      XGrabPointer(dpy.display, priv->window, True, 0, GrabModeAsync, GrabModeAsync, priv->window,
                   0, CurrentTime);
    return true;
  case ReparentNotify:
    // Any parent other than the root is a window manager frame; back on the root, the frame
    // offsets are cleared.
    priv->reparented = ev.xreparent.parent != dpy.root_window;
    if (!priv->reparented)
      priv->frame_x = priv->frame_y = 0;
    return true;
  case ConfigureNotify:
    configured(ev);
    return true;
  case ClientMessage:
    // Only WM_DELETE_WINDOW is acted on, but any client message counts as handled.
    if (static_cast<Atom>(ev.xclient.data.l[0]) == priv->wm_delete_window)
      signal_close.emit();
    return true;
  default:
    return false;
  }
}

void Window::configured(const XEvent &ev) {
  const XConfigureEvent &conf = ev.xconfigure;
  // A size equal to ours confirms a request; another one without a request is the
  // user's or the window manager's; another one while a request is pending is stale.
  bool size_matches = static_cast<unsigned>(conf.width) == options.width &&
                      static_cast<unsigned>(conf.height) == options.height;
  // E.g. after a reconfigure to 800x600, a 640x480 event is skipped and the 800x600 one is stored;
  // with nothing pending, a user's 1024x768 is stored.
  if (size_matches == resize_pending) {
    options.width = conf.width;
    options.height = conf.height;
    resize_pending = false;
    signal_resize.emit(options.width, options.height);
  }

  int x = conf.x;
  int y = conf.y;
  if (priv->reparented) {
    // A synthetic event from the window manager already gives root coordinates, so it only needs
    // the stored offset subtracted.
    if (!conf.send_event) {
      // A real event gives our place inside the frame; the frame's place is asked for.
      priv->frame_x = x;
      priv->frame_y = y;
      const Display::Private &dpy = display.get_private();
      ::Window child;
      XTranslateCoordinates(dpy.display, priv->window, dpy.root_window, 0, 0, &x, &y, &child);
    }
    // E.g. our origin at (104, 122) on the root, with (4, 22) inside the frame, gives left 100 and
    // top 100.
    x -= priv->frame_x;
    y -= priv->frame_y;
  }
  bool position_matches = x == options.left && y == options.top;
  // The same rule as for the size: a match confirms a pending move, and a mismatch with nothing
  // pending is an outside move.
  if (position_matches == move_pending) {
    options.left = x;
    options.top = y;
    move_pending = false;
    signal_move.emit(options.left, options.top);
  }
}

}  // namespace Qel::Graphics
