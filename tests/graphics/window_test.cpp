/*
 * Tests a non-full-screen Window on a live X server: its properties at creation (size hints,
 * delete protocol, title), the errors it raises, mapping and unmapping, and how event() turns
 * ClientMessage, Expose, ConfigureNotify and ReparentNotify into close, expose, resize and move
 * signals. Most event tests build XEvents by hand and pass them straight to event(). Others go
 * through the server via a second client or xdotool and then tick the display until the result
 * arrives. Recorder keeps every signal's arguments in order, so a test can compare the whole
 * sequence. Server state is read back with xprop, xwininfo and XFixes.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include "core/application.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "tests/graphics/x_server_lock.h"
#include "tests/graphics/x_tools.h"

namespace G = Qel::Graphics;

namespace {

// Called both before and after each test, so an error left by one test is not raised in another.
void clear_error_queue() {
  try {
    G::Display::check_error();
  } catch (const std::runtime_error &) {
  }
}

std::string xprop(const G::Window &w, const std::string &property) {
  return command_output("xprop -id " + window_id_text(w.get_x_window()) + " " + property);
}

std::string xwininfo(const G::Window &w) {
  return command_output("xwininfo -id " + window_id_text(w.get_x_window()));
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// What the window's signals said, in order.
struct Recorder {
  std::vector<std::pair<unsigned, unsigned>> resizes;
  std::vector<std::pair<int, int>> moves;
  int closes = 0;
  std::vector<std::vector<int>> exposes;

  // Each slot captures this; in every test the Recorder is a local made after its window.
  explicit Recorder(G::Window &w) {
    w.signal_resize.connect([this](unsigned width, unsigned height) { resizes.emplace_back(width, height); });
    w.signal_move.connect([this](int left, int top) { moves.emplace_back(left, top); });
    w.signal_close.connect([this] { ++closes; });
    // Only the exposed rectangle is kept, as four ints; the XEvent argument is ignored.
    w.signal_expose.connect([this](int x, int y, int width, int height, const XEvent &) {
      exposes.push_back({x, y, width, height});
    });
  }
};

// send_event marks the event as synthetic, as a window manager sends it; both event and window are
// set to the window under test.
XEvent configure_event(const G::Window &w, int x, int y, int width, int height, bool synthetic = false) {
  XEvent ev = {};
  ev.xconfigure.type = ConfigureNotify;
  ev.xconfigure.send_event = synthetic;
  ev.xconfigure.event = ev.xconfigure.window = w.get_x_window();
  ev.xconfigure.x = x;
  ev.xconfigure.y = y;
  ev.xconfigure.width = width;
  ev.xconfigure.height = height;
  return ev;
}

// Unlike the full-screen fixture, no server lock is taken; only the cursor test takes one.
struct WindowTest: testing::Test {
  G::Display display;
  ::Display *x = display.get_private().display;

  void SetUp() override { clear_error_queue(); }
  void TearDown() override { clear_error_queue(); }
};

}  // namespace

TEST_F(WindowTest, APlainWindowHasFixedSizeHintsAndTheDeleteProtocol) {
  G::Window w(display, 320, 200, false);
  EXPECT_FALSE(w.get_options().user_position);
  EXPECT_FALSE(w.get_options().resizable);
  EXPECT_FALSE(w.is_visible());
  // The window is registered in the display's map under its X id.
  EXPECT_EQ(display.get_private().windows.at(w.get_x_window()), &w);

  std::string protocols = xprop(w, "WM_PROTOCOLS");
  EXPECT_TRUE(contains(protocols, "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW")) << protocols;
  std::string hints = xprop(w, "WM_NORMAL_HINTS");
  // A fixed size is expressed by minimum and maximum hints that are both equal to the size.
  EXPECT_TRUE(contains(hints, "program specified minimum size: 320 by 200")) << hints;
  EXPECT_TRUE(contains(hints, "program specified maximum size: 320 by 200")) << hints;
  // No user position: the window manager places the window.
  EXPECT_FALSE(contains(hints, "location")) << hints;
  EXPECT_TRUE(contains(xwininfo(w), "Override Redirect State: no"));
}

TEST_F(WindowTest, TheTitleIsTheApplicationName) {
  {
    // No application object made in this test program yet: no name, no title.
    ASSERT_EQ(Qel::Application::get_name(), "");
    G::Window w(display, 100, 100, false);
    // xprop reports "not found" when the property is absent.
    EXPECT_TRUE(contains(xprop(w, "WM_NAME"), "not found"));
    w.set_title("Halvorin");
    EXPECT_EQ(xprop(w, "WM_NAME"), "WM_NAME(STRING) = \"Halvorin\"\n");
  }
  // The first window was destroyed when its block closed; a window made once an Application named
  // "probe" exists takes that name as its title.
  Qel::Application app("probe");
  G::Window w(display, 100, 100, false);
  EXPECT_EQ(xprop(w, "WM_NAME"), "WM_NAME(STRING) = \"probe\"\n");
}

TEST_F(WindowTest, AResizableWindowSetsNoSizeHints) {
  G::WindowOptions opts;
  opts.resizable = true;
  G::Window w(display, opts);
  // A resizable window has no WM_NORMAL_HINTS at all, and it opens at the default options' size of
  // 640x480.
  EXPECT_TRUE(contains(xprop(w, "WM_NORMAL_HINTS"), "not found"));
  std::string info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Width: 640")) << info;
  EXPECT_TRUE(contains(info, "Height: 480")) << info;
}

TEST_F(WindowTest, CreationErrorsAreRaisedByTheConstructorAndLeaveNothingRegistered) {
  // stderr is captured to keep the X error report out of the test output.
  testing::internal::CaptureStderr();
  try {
    // A 0x0 size makes X_CreateWindow fail with BadValue, and the constructor rethrows this as
    // runtime_error.
    G::Window w(display, 0, 0, false);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(contains(e.what(), "Request X_CreateWindow failed with BadValue")) << e.what();
  }
  testing::internal::GetCapturedStderr();
  // A failed constructor leaves nothing in the window map, and the error has already been
  // consumed, so tick() does not raise it again.
  EXPECT_TRUE(display.get_private().windows.empty());
  EXPECT_NO_THROW(display.tick());
}

TEST_F(WindowTest, ShowMapsAtTheUserPositionAndHideUnmaps) {
  G::WindowOptions opts;
  opts.user_position = true;
  opts.left = 37;
  opts.top = 41;
  opts.width = 100;
  opts.height = 60;
  G::Window w(display, opts);
  w.show();
  EXPECT_TRUE(w.is_visible());
  // Flushes the map request before another process reads the window's state.
  XSync(x, False);
  std::string info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Map State: IsViewable")) << info;
  EXPECT_TRUE(contains(info, "Absolute upper-left X:  37")) << info;
  EXPECT_TRUE(contains(info, "Absolute upper-left Y:  41")) << info;
  w.hide();
  EXPECT_FALSE(w.is_visible());
  XSync(x, False);
  EXPECT_TRUE(contains(xwininfo(w), "Map State: IsUnMapped"));
}

TEST_F(WindowTest, TheDeleteMessageClosesOnceAndOtherMessagesDoNot) {
  G::Window w(display, 100, 100, false);
  Recorder rec(w);
  XClient other;
  ASSERT_TRUE(other.x);
  // Sends a WM_PROTOCOLS message from a second connection, the way a window manager does.
  auto send = [&](const char *atom_name) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w.get_x_window();
    ev.xclient.message_type = XInternAtom(other.x, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = XInternAtom(other.x, atom_name, False);
    XSendEvent(other.x, w.get_x_window(), False, NoEventMask, &ev);
    XSync(other.x, False);
  };
  send("WM_TAKE_FOCUS");
  send("WM_DELETE_WINDOW");
  ASSERT_TRUE(tick_until(display, [&] { return rec.closes > 0; }));
  // Keeps ticking after the first close, so that a second close would be counted.
  tick_awhile(display);
  EXPECT_EQ(rec.closes, 1);
}

// event() returns true for every ClientMessage, whatever its atom, but only WM_DELETE_WINDOW emits
// close; LeaveNotify returns false and Expose returns true.
TEST_F(WindowTest, EventTellsWhichTypesItHandles) {
  G::Window w(display, 100, 100, false);
  Recorder rec(w);
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = w.get_x_window();
  message.xclient.format = 32;
  // 0 is what an atom interned only-if-it-exists reads on a fresh server.
  message.xclient.data.l[0] = 0;
  EXPECT_TRUE(w.event(message));
  message.xclient.data.l[0] = XA_WM_NAME;
  EXPECT_TRUE(w.event(message));
  EXPECT_EQ(rec.closes, 0);
  // Only-if-exists lookup; the atom is present because the window set its protocols.
  message.xclient.data.l[0] = XInternAtom(x, "WM_DELETE_WINDOW", True);
  EXPECT_TRUE(w.event(message));
  EXPECT_EQ(rec.closes, 1);

  XEvent leave = {};
  leave.xcrossing.type = LeaveNotify;
  leave.xcrossing.window = w.get_x_window();
  EXPECT_FALSE(w.event(leave));

  XEvent expose = {};
  expose.xexpose.type = Expose;
  expose.xexpose.window = w.get_x_window();
  expose.xexpose.x = 3;
  expose.xexpose.y = 4;
  expose.xexpose.width = 50;
  expose.xexpose.height = 60;
  EXPECT_TRUE(w.event(expose));
  EXPECT_EQ(rec.exposes, (std::vector<std::vector<int>>{{3, 4, 50, 60}}));
}

TEST_F(WindowTest, AResizeOfTheServerIsSignalledOnceWithTheNewSize) {
  G::WindowOptions opts;
  opts.resizable = true;
  opts.width = 320;
  opts.height = 200;
  G::Window w(display, opts);
  Recorder rec(w);
  w.show();
  tick_awhile(display);
  // Drops the resizes signalled while the window was being mapped.
  rec.resizes.clear();
  command_output("xdotool windowsize " + window_id_text(w.get_x_window()) + " 500 300");
  ASSERT_TRUE(tick_until(display, [&] { return !rec.resizes.empty(); }));
  // A duplicate resize would show up during this further ticking.
  tick_awhile(display);
  EXPECT_EQ(rec.resizes, (std::vector<std::pair<unsigned, unsigned>>{{500, 300}}));
  EXPECT_EQ(w.get_options().width, 500u);
  EXPECT_EQ(w.get_options().height, 300u);
}

// After reconfigure, a ConfigureNotify still carrying the old 320x200 is ignored; 400x250 is
// signalled once, and repeating it emits nothing.
TEST_F(WindowTest, AReconfiguredSizeIsSignalledWhenConfirmedAndStaleSizesAreIgnored) {
  G::Window w(display, 320, 200, false);
  Recorder rec(w);
  G::WindowOptions opts = w.get_options();
  opts.width = 400;
  opts.height = 250;
  w.reconfigure(opts);
  // event() returns true even when it emits nothing.
  EXPECT_TRUE(w.event(configure_event(w, 0, 0, 320, 200)));
  EXPECT_TRUE(rec.resizes.empty());
  w.event(configure_event(w, 0, 0, 400, 250));
  EXPECT_EQ(rec.resizes, (std::vector<std::pair<unsigned, unsigned>>{{400, 250}}));
  // Confirmed once; the same size again is no change.
  w.event(configure_event(w, 0, 0, 400, 250));
  EXPECT_EQ(rec.resizes.size(), 1u);
  // A position of (0, 0) produced no move.
  EXPECT_TRUE(rec.moves.empty());

  // The fixed-size hints follow the new size.
  XSync(x, False);
  std::string hints = xprop(w, "WM_NORMAL_HINTS");
  EXPECT_TRUE(contains(hints, "program specified minimum size: 400 by 250")) << hints;
}

// Without a pending request, a new position is stored in the options and signalled as a move; a
// new size alone is signalled only as a resize.
TEST_F(WindowTest, AChangeWithoutARequestIsStoredAndSignalled) {
  G::Window w(display, 320, 200, false);
  Recorder rec(w);
  w.event(configure_event(w, 10, 20, 320, 200));
  EXPECT_TRUE(rec.resizes.empty());
  EXPECT_EQ(rec.moves, (std::vector<std::pair<int, int>>{{10, 20}}));
  EXPECT_EQ(w.get_options().left, 10);
  EXPECT_EQ(w.get_options().top, 20);
  w.event(configure_event(w, 10, 20, 330, 210));
  EXPECT_EQ(rec.resizes, (std::vector<std::pair<unsigned, unsigned>>{{330, 210}}));
  EXPECT_EQ(rec.moves.size(), 1u);
}

TEST_F(WindowTest, AStaleSizeDoesNotStopTheMove) {
  G::Window w(display, 320, 200, false);
  Recorder rec(w);
  G::WindowOptions opts = w.get_options();
  opts.width = 400;
  w.reconfigure(opts);
  // A stale size in an event does not stop the move in that same event.
  w.event(configure_event(w, 5, 6, 320, 200));
  EXPECT_TRUE(rec.resizes.empty());
  EXPECT_EQ(rec.moves, (std::vector<std::pair<int, int>>{{5, 6}}));
}

TEST_F(WindowTest, AReparentedWindowReportsItsFramePosition) {
  G::Window w(display, 320, 200, false);
  Recorder rec(w);
  // Puts the window at (100, 50) on the root, so that a real event's frame offset can be turned
  // into the frame's position.
  XMoveWindow(x, w.get_x_window(), 100, 50);
  XSync(x, False);

  XEvent reparent = {};
  reparent.xreparent.type = ReparentNotify;
  reparent.xreparent.window = w.get_x_window();
  reparent.xreparent.parent = w.get_x_window() + 1;  // any window but the root
  EXPECT_TRUE(w.event(reparent));

  // A real event gives our offset (4, 22) inside the frame; the window sits at
  // (100, 50) on the root, so the frame is at (96, 28).
  w.event(configure_event(w, 4, 22, 320, 200));
  // A synthetic one gives root coordinates (200, 150) of the window: frame at (196, 128).
  w.event(configure_event(w, 200, 150, 320, 200, true));
  EXPECT_EQ(rec.moves, (std::vector<std::pair<int, int>>{{96, 28}, {196, 128}}));

  // Back on the root the offset is gone.
  reparent.xreparent.parent = display.get_private().root_window;
  w.event(reparent);
  // Synthetic coordinates on the root are taken as they are.
  w.event(configure_event(w, 7, 8, 320, 200, true));
  EXPECT_EQ(rec.moves.back(), (std::pair<int, int>{7, 8}));
  // The size never changed, so there was no resize.
  EXPECT_TRUE(rec.resizes.empty());
}

namespace {

bool is_viewable(::Display *x, ::Window window) {
  XWindowAttributes attributes;
  // A failed XGetWindowAttributes returns zero, and the short-circuit then skips the unfilled
  // attributes.
  return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// The cursor the server shows under the pointer, as XFixes reads it back: its size and,
// for a one-pixel cursor, that pixel's ARGB value.
std::string cursor_under_pointer(::Display *x) {
  XFixesCursorImage *image = XFixesGetCursorImage(x);
  if (!image)
    return "none";
  std::string text = std::to_string(image->width) + "x" + std::to_string(image->height);
  // A one-pixel cursor also reports its pixel, so the fully transparent ARGB value 0 can be told
  // apart.
  if (image->width * image->height == 1)
    text += " " + std::to_string(image->pixels[0]);
  // Freed only on this path, since a null image returns early.
  XFree(image);
  return text;
}

}  // namespace

TEST_F(WindowTest, AHiddenCursorIsOneClearPixelAndShowingItBringsBackTheParentsCursor) {
  // The pointer is the server's: placed away from where the other tests' windows open.
  XServerLock lock;
  G::WindowOptions o;
  o.width = o.height = 100;
  o.user_position = true;
  // (1000, 800) keeps the pointer away from where the other tests open their windows.
  o.left = 1000;
  o.top = 800;
  G::Window w(display, o);
  w.show();
  // Waits until the window is viewable, so the warp lands inside it.
  ASSERT_TRUE(tick_until(display, [&] { return is_viewable(x, w.get_x_window()); }));
  // Raised so that it is the window under the pointer.
  XRaiseWindow(x, w.get_x_window());
  // The centre of the 100x100 window.
  w.warp_pointer(50, 50);
  XSync(x, False);
  // The cursor shown before any change, which the window inherits from its parent.
  const std::string parents = cursor_under_pointer(x);

  w.show_cursor(false);
  // Hiding a second time in a row leaves the same one-pixel cursor.
  w.show_cursor(false);
  XSync(x, False);
  EXPECT_EQ(cursor_under_pointer(x), "1x1 0");
  w.show_cursor(true);
  XSync(x, False);
  EXPECT_EQ(cursor_under_pointer(x), parents);
  // This makes sure the restored-cursor check above could really fail.
  EXPECT_NE(parents, "1x1 0");
  EXPECT_NO_THROW(G::Display::check_error());
}
