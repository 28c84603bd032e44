/*
 * Checks full-screen windows on a live X server: a full-screen Window is override-redirect, covers
 * its monitor from the origin at the chosen mode's size, grabs the pointer and warps it to the
 * centre, and gives the monitor its desktop mode back when a visible one is destroyed. Results are
 * read back through xwininfo, XQueryPointer and a second client connection, after ticking the
 * display so that late events arrive. Each test holds the server lock for its whole run because
 * these changes reach every client.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <stdexcept>
#include <string>
#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "tests/graphics/x_server_lock.h"
#include "tests/graphics/x_tools.h"

namespace G = Qel::Graphics;

namespace {

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// The window id is passed in the hexadecimal form that xwininfo takes.
std::string xwininfo(const G::Window &w) {
  return command_output("xwininfo -id " + window_id_text(w.get_x_window()));
}

// Only the pointer's root coordinates are returned; the child, window-relative coordinates and
// button mask are read and dropped.
std::pair<int, int> pointer_position(::Display *x) {
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x, win_y;
  unsigned mask;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  return {root_x, root_y};
}

// Full-screen windows change what every client of the server shares: the modes, the
// pointer and its grab, the focus. Each test holds the server lock.
struct FullScreenTest: testing::Test {
  // The lock is declared first, so it is taken before the Display connects and is released only
  // after the Display is destroyed, since members are destroyed in reverse order.
  XServerLock lock;
  G::Display display;
  ::Display *x = display.get_private().display;
  // A reference into the display's state, so it stays valid only while display lives.
  const G::VideoMode &desktop = display.get_desktop_mode();

  // Any runtime_error that check_error raises is swallowed, so an error left on the connection is
  // not charged to this test.
  void SetUp() override {
    try {
      G::Display::check_error();
    } catch (const std::runtime_error &) {
    }
  }
};

}  // namespace

// A full-screen window made at the desktop size with no monitor chosen is given the primary one.
TEST_F(FullScreenTest, AWindowWithoutAMonitorCoversThePrimaryOne) {
  G::Window w(display, desktop.width, desktop.height, true);
  EXPECT_EQ(w.get_options().fullscreen_monitor, display.get_primary_monitor());
  // This is checked before show(), so the window is override-redirect from creation.
  EXPECT_TRUE(contains(xwininfo(w), "Override Redirect State: yes"));

  w.show();
  tick_awhile(display);
  std::string info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Map State: IsViewable")) << info;
  // The trailing newline makes the match exact, so a value such as 05 or a width of 8000 would not
  // pass.
  EXPECT_TRUE(contains(info, "Absolute upper-left X:  0\n")) << info;
  EXPECT_TRUE(contains(info, "Absolute upper-left Y:  0\n")) << info;
  EXPECT_TRUE(contains(info, "Width: " + std::to_string(desktop.width) + "\n")) << info;
  EXPECT_TRUE(contains(info, "Height: " + std::to_string(desktop.height) + "\n")) << info;
  // Integer halves of the desktop size: a 1024x768 desktop gives (512, 384).
  EXPECT_EQ(pointer_position(x), std::make_pair(int(desktop.width / 2), int(desktop.height / 2)));

  // Exclusive: the pointer was grabbed when the window was mapped.
  XClient other;
  ASSERT_TRUE(other.x);
  // A second client's grab fails with AlreadyGrabbed, which shows that the window holds the grab.
  EXPECT_EQ(XGrabPointer(other.x, DefaultRootWindow(other.x), False, 0, GrabModeAsync, GrabModeAsync, 0, 0,
                         CurrentTime),
            AlreadyGrabbed);

  // Entering the window takes the focus.
  XEvent enter = {};
  // A hand-made EnterNotify is passed straight to event() without going through the server.
  enter.xcrossing.type = EnterNotify;
  enter.xcrossing.window = w.get_x_window();
  EXPECT_TRUE(w.event(enter));
  ::Window focus;
  int revert;
  XGetInputFocus(x, &focus, &revert);
  EXPECT_EQ(focus, w.get_x_window());
  // Focus goes to the window, and it reverts to the parent when the window goes away.
  EXPECT_EQ(revert, RevertToParent);
}

// The requested mode size and the pointer position expected after show().
struct WarpCase { unsigned width, height; int x, y; };
// 801x601 halves to (400, 300) by integer division, the same as 800x600.
const WarpCase warp_cases[] = {
  {800, 600, 400, 300},
  {801, 601, 400, 300},  // integer halves
};

TEST_F(FullScreenTest, ShowSwitchesTheModeAndWarpsThePointerToTheCentre) {
  // The modes are staged before this test's own Display is made, because the fixture's Display was
  // opened before they existed.
  StagedModes staged({{800, 600}, {801, 601}});
  G::Display display;  // one that knows the staged modes
  ::Display *x = display.get_private().display;
  const G::VideoMode &desktop = display.get_desktop_mode();
  for (const WarpCase &c: warp_cases) {
    {
      G::Window w(display, c.width, c.height, true);
      w.show();
      // Flushes the mode switch and the warp to the server before they are read back.
      XSync(x, False);
      EXPECT_EQ(staged.current_size(), std::make_pair(c.width, c.height)) << c.width;
      EXPECT_EQ(pointer_position(x), std::make_pair(c.x, c.y)) << c.width;
      // Lets the window's events arrive before it is destroyed at the end of the block.
      tick_awhile(display);
    }
    // Destroying the visible window gave the monitor its desktop mode back.
    EXPECT_EQ(staged.current_size(), std::make_pair(desktop.width, desktop.height)) << c.width;
  }
  // No error is left on the connection after the windows have been destroyed.
  EXPECT_NO_THROW(display.tick());
}

TEST_F(FullScreenTest, DestroyingAHiddenWindowLeavesTheModesAlone) {
  StagedModes staged({{800, 600}});
  {
    G::Window w(display, desktop.width, desktop.height, true);
    w.show();
    w.hide();
    // The mode is changed while the window is hidden; if destruction restored the desktop mode,
    // the check below would fail.
    staged.switch_to(800, 600);
  }
  EXPECT_EQ(staged.current_size(), std::make_pair(800u, 600u));
}

TEST_F(FullScreenTest, AVisibleWindowGoesFullScreenAndBack) {
  G::WindowOptions opts;
  opts.width = 300;
  opts.height = 200;
  opts.user_position = true;
  opts.left = 50;
  opts.top = 60;
  G::Window w(display, opts);
  w.show();
  tick_awhile(display);

  // A copy, so the windowed options in opts stay intact for the switch back.
  G::WindowOptions fs = opts;
  fs.fullscreen = true;
  fs.width = desktop.width;
  fs.height = desktop.height;
  w.reconfigure(fs);
  EXPECT_TRUE(w.is_visible());
  EXPECT_EQ(w.get_options().fullscreen_monitor, display.get_primary_monitor());
  tick_awhile(display);
  std::string info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Override Redirect State: yes")) << info;
  EXPECT_TRUE(contains(info, "Map State: IsViewable")) << info;
  EXPECT_TRUE(contains(info, "-geometry " + std::to_string(desktop.width) + "x" + std::to_string(desktop.height) + "+0+0")) << info;
  EXPECT_EQ(pointer_position(x), std::make_pair(int(desktop.width / 2), int(desktop.height / 2)));

  // Reapplying the first options clears override-redirect and restores the 300x200 size at the
  // user position (50, 60).
  w.reconfigure(opts);
  tick_awhile(display);
  info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Override Redirect State: no")) << info;
  EXPECT_TRUE(contains(info, "Map State: IsViewable")) << info;
  EXPECT_TRUE(contains(info, "-geometry 300x200+50+60")) << info;
}

TEST_F(FullScreenTest, AFailedSwitchKeepsTheWindowAndItsOptions) {
  G::WindowOptions opts;
  opts.width = 300;
  opts.height = 200;
  G::Window w(display, opts);
  w.show();
  tick_awhile(display);

  G::WindowOptions fs = opts;
  fs.fullscreen = true;
  // A size that has no mode, which the assertion below makes sure of.
  fs.width = 1234;
  fs.height = 567;
  ASSERT_EQ(display.find_mode(fs.width, fs.height), nullptr);
  // The throw leaves the options unchanged: not full screen, no monitor and the old size.
  EXPECT_THROW(w.reconfigure(fs), G::unsupported_video_mode);
  const G::WindowOptions &kept = w.get_options();
  EXPECT_FALSE(kept.fullscreen);
  EXPECT_EQ(kept.fullscreen_monitor, nullptr);
  EXPECT_EQ(kept.width, 300u);
  EXPECT_EQ(kept.height, 200u);
  // The server-side state is checked too, after any late events.
  tick_awhile(display);
  std::string info = xwininfo(w);
  EXPECT_TRUE(contains(info, "Override Redirect State: no")) << info;
  EXPECT_TRUE(contains(info, "Width: 300")) << info;
  EXPECT_TRUE(contains(info, "Height: 200")) << info;
}

TEST_F(FullScreenTest, WaitingForTheUnmapEndsForAWindowUnmappedElsewhere) {
  G::Window w(display, 300, 200, false);
  w.show();
  tick_awhile(display);
  // As if the window manager had iconified it: no UnmapNotify will come for our hide.
  XClient other;
  ASSERT_TRUE(other.x);
  // Another client unmaps the window, and the UnmapNotify is consumed by the tick below, so none
  // is left for the hide that reconfigure performs.
  XUnmapWindow(other.x, w.get_x_window());
  XSync(other.x, False);
  tick_awhile(display);
  // Another window's UnmapNotify waits in the queue; it is not ours.
  G::Window second(display, 100, 100, false);
  second.show();
  second.hide();
  XSync(x, False);

  G::WindowOptions fs = w.get_options();
  fs.fullscreen = true;
  fs.width = desktop.width;
  fs.height = desktop.height;
  // steady_clock is used so that a change of the wall clock cannot skew the measured time.
  auto start = std::chrono::steady_clock::now();
  w.reconfigure(fs);
  auto took = std::chrono::steady_clock::now() - start;
  // The wait ends by time rather than by an event: at least 0.9 seconds pass, but it does not
  // hang.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(20));
  tick_awhile(display);
  // The window is mapped again after the switch.
  EXPECT_TRUE(contains(xwininfo(w), "Map State: IsViewable"));
}
