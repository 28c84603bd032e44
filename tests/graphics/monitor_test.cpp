/*
 * Runs the X11 Display against a live Xvfb server through Xrandr. A second connection, Server,
 * stages outputs, modes and EDID properties before a Display reads them, and then checks what the
 * Display changed. Each test holds an XServerLock for its whole run and keeps its Display in an
 * inner scope, so that the Display is gone before the test undoes its staging. The tests cover
 * reading the screen and its timing-less modes, switching to an added mode and restoring the
 * desktop, and naming a monitor from its EDID or, without one, from the output.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "graphics/display.h"
#include "graphics/x11/display_private.h"
#include "tests/graphics/x_server_lock.h"

namespace G = Qel::Graphics;

namespace {

// A connection of the test's own, to stage the server before a Display reads it and
// to look at what the Display did.
struct Server {
  ::Display *x = XOpenDisplay(nullptr);
  ::Window root = x ? DefaultRootWindow(x) : 0;
  // Members initialise in declaration order, so x exists before root and res read from it; a
  // failed connection leaves res null, which each test asserts on before use.
  XRRScreenResources *res = x ? XRRGetScreenResources(x, root) : nullptr;

  ~Server() {
    if (res)
      XRRFreeScreenResources(res);
    if (x)
      XCloseDisplay(x);
  }
  // Only the first output is used, and callers must have checked that res is non-null.
  RROutput output() const { return res->outputs[0]; }
  // Asks the server on each call, since the CRTC driving the output can change while the test
  // runs.
  RRCrtc crtc() const {
    XRROutputInfo *o = XRRGetOutputInfo(x, res, output());
    RRCrtc c = o->crtc;
    XRRFreeOutputInfo(o);
    return c;
  }
  std::pair<RRMode, unsigned> crtc_mode_and_width() const {
    // Fresh resources rather than res, so the answer reflects mode changes made after Server was
    // built.
    XRRScreenResources *now = XRRGetScreenResources(x, root);
    XRRCrtcInfo *c = XRRGetCrtcInfo(x, now, crtc());
    std::pair<RRMode, unsigned> result{c->mode, c->width};
    XRRFreeCrtcInfo(c);
    XRRFreeScreenResources(now);
    return result;
  }
};

}  // namespace

TEST(Monitors, ReadsTheXvfbScreen) {
  XServerLock lock;
  G::Display display;
  ::Display *x = display.get_private().display;
  ASSERT_FALSE(display.get_monitors().empty());
  const G::Monitor *primary = display.get_primary_monitor();
  ASSERT_TRUE(primary);
  const G::VideoMode &desktop = display.get_desktop_mode();
  EXPECT_EQ(desktop.monitor, primary);
  // Xvfb shows its one screen through its one output.
  EXPECT_EQ(desktop.width, static_cast<unsigned>(DisplayWidth(x, DefaultScreen(x))));
  EXPECT_EQ(desktop.height, static_cast<unsigned>(DisplayHeight(x, DefaultScreen(x))));
  // Xvfb's modes carry no timings.
  EXPECT_EQ(desktop.rate, 0.0f);
  for (const G::VideoMode &m: display.get_video_modes())
    EXPECT_TRUE(std::isfinite(m.rate));
  // find_mode returns the entry held in the Display's own list, so the pointer equals the desktop
  // mode's address.
  EXPECT_EQ(display.find_mode(desktop.width, desktop.height), &desktop);
  EXPECT_EQ(primary->current_settings.mode, &desktop);
}

TEST(Monitors, SwitchesToAnAddedModeAndBack) {
  XServerLock lock;
  Server server;
  ASSERT_TRUE(server.res);
  auto [desktop_mode, desktop_width] = server.crtc_mode_and_width();

  // Without timings, like Xvfb's own modes.
  XRRModeInfo info = {};
  char name[] = "qel-test-800x600";
  info.width = 800;
  info.height = 600;
  info.name = name;
  info.nameLength = std::strlen(name);
  RRMode added = XRRCreateMode(server.x, server.root, &info);
  XRRAddOutputMode(server.x, server.output(), added);
  // XSync makes sure the server holds the new mode before the Display below enumerates.
  XSync(server.x, False);

  {
    G::Display display;
    ASSERT_TRUE(display.find_mode(800, 600));
    EXPECT_EQ(display.find_mode(800, 600)->monitor, display.get_primary_monitor());

    // An exclusive switch, after which the server's CRTC must show the added mode at 800 pixels
    // wide.
    display.set_mode(G::VideoMode(800, 600), true);
    EXPECT_EQ(server.crtc_mode_and_width(), std::make_pair(added, 800u));
    EXPECT_EQ(display.get_primary_monitor()->current_settings.mode, display.find_mode(800, 600));
    EXPECT_NO_THROW(G::Display::check_error());

    display.restore_mode();
    EXPECT_EQ(server.crtc_mode_and_width(), std::make_pair(desktop_mode, desktop_width));
    EXPECT_NO_THROW(G::Display::check_error());

    try {
      // 801x601 is not offered, and the exception's text is exactly the wanted size.
      display.set_mode(G::VideoMode(801, 601), false);
      ADD_FAILURE() << "no exception";
    } catch (const G::unsupported_video_mode &e) {
      EXPECT_STREQ(e.what(), "801x601");
    }
  }

  // If the CRTC was left in another mode when the Display was destroyed, the desktop mode is put
  // back directly, so later tests start from it.
  if (server.crtc_mode_and_width().first != desktop_mode) {
    XRRScreenResources *now = XRRGetScreenResources(server.x, server.root);
    RROutput out = server.output();
    XRRSetCrtcConfig(server.x, now, server.crtc(), CurrentTime, 0, 0, desktop_mode, RR_Rotate_0, &out, 1);
    XRRFreeScreenResources(now);
  }
  // The mode is detached from the output before it is destroyed.
  XRRDeleteOutputMode(server.x, server.output(), added);
  XRRDestroyMode(server.x, added);
  XSync(server.x, False);
}

TEST(Monitors, TakesTheNameFromTheEdid) {
  XServerLock lock;
  Server server;
  ASSERT_TRUE(server.res);
  // A base block whose first descriptor (offset 54) is a monitor name (tag 0xFC).
  unsigned char edid[128] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  // Five header bytes with the tag 0xFC at byte 3, then the name ended by a newline and padded
  // with spaces to 18 bytes.
  const unsigned char descriptor[18] = {0, 0, 0, 0xFC, 0, 'Q', 'e', 'l', ' ', 'P', 'r', 'o', 'b', 'e', '\n', ' ', ' ', ' '};
  std::memcpy(edid + 54, descriptor, sizeof(descriptor));
  Atom atom = XInternAtom(server.x, "EDID", False);
  // The 128 bytes, written as 8-bit integers, replace any EDID property the output had.
  XRRChangeOutputProperty(server.x, server.output(), atom, XA_INTEGER, 8, PropModeReplace, edid, sizeof(edid));
  XSync(server.x, False);

  {
    G::Display display;
    ASSERT_FALSE(display.get_monitors().empty());
    EXPECT_EQ(display.get_primary_monitor()->name, "Qel Probe");
  }

  XRRDeleteOutputProperty(server.x, server.output(), atom);
  XSync(server.x, False);
  G::Display display;
  // With the EDID property gone, the monitor falls back to the output's own name.
  EXPECT_EQ(display.get_primary_monitor()->name, "screen");  // Xvfb's output name
}
