/*
 * Tests the X11 Display against a running X server: opening, the error reporter it installs, how X
 * errors are printed, kept and thrown by tick and check_error, and how its event pump drains,
 * filters and routes events. DisplayTest opens one display and empties the pending error before
 * and after each test, so an error left by one test is not thrown in the next. EventPump adds two
 * windows whose input handlers record key events per window and sends them synthetic key events
 * with XSendEvent.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "core/error_reporter.h"
#include "graphics/display.h"
#include "graphics/error_dialog.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/window_private.h"
#include "tests/graphics/x_server_lock.h"

namespace G = Qel::Graphics;

namespace {

// Xlib's texts for a BadWindow error of X_DestroyWindow (XErrorDB and XGetErrorText).
const std::string destroy_failed = "Request X_DestroyWindow failed with BadWindow (invalid Window parameter) ";

// check_error throws a pending X error as runtime_error; swallowing it leaves no error waiting.
void clear_error_queue() {
  try {
    G::Display::check_error();
  } catch (const std::runtime_error &) {
  }
}

struct DisplayTest: testing::Test {
  G::Display display;
  ::Display *x = display.get_private().display;

  void SetUp() override { clear_error_queue(); }
  void TearDown() override { clear_error_queue(); }
};

}  // namespace

TEST(DisplayOpen, ANameWithoutServerThrows) {
  struct stat st;
  // Display 59999 must have no server, judged by the absence of its local socket.
  ASSERT_NE(::stat("/tmp/.X11-unix/X59999", &st), 0) << "a server runs on :59999";
  try {
    G::Display d(":59999");
    FAIL() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "XOpenDisplay");
  }
}

TEST(DisplayOpen, MakesAnErrorDialogTheReporterWhileItLives) {
  Qel::Debug::ErrorReporter *before = Qel::Debug::get_error_reporter();
  {
    G::Display display;
    // While a Display lives the global reporter is an ErrorDialog; the one before comes back when
    // it is destroyed.
    auto *dialog = dynamic_cast<G::ErrorDialog *>(Qel::Debug::get_error_reporter());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->report_uncaught_exception(std::runtime_error("boom")));
  }
  EXPECT_EQ(Qel::Debug::get_error_reporter(), before);
}

TEST_F(DisplayTest, ThrowsTheFirstErrorAndPrintsTheSecondAsDiscarded) {
  testing::internal::CaptureStderr();
  // Two unknown window ids; XSync waits for the server, so both errors have arrived before stderr
  // is read.
  XDestroyWindow(x, 0x0BADBEEF);
  XDestroyWindow(x, 0x0BADF00D);
  XSync(x, False);
  std::string printed = testing::internal::GetCapturedStderr();
  // Ids are printed as eight upper-case hex digits; the first error is kept to be thrown and the
  // second, arriving while one is kept, is printed as discarded.
  EXPECT_EQ(printed, destroy_failed + "[0BADBEEF]\nDiscarding error: " + destroy_failed + "[0BADF00D]\n");
  try {
    // tick throws the kept error once; the next tick finds none.
    display.tick();
    FAIL() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(e.what(), destroy_failed + "[0BADBEEF]");
  }
  EXPECT_NO_THROW(display.tick());
}

TEST_F(DisplayTest, AnErrorSurfacesAtATickAfterTheRequestLeaves) {
  testing::internal::CaptureStderr();
  // The display never flushes by itself: the tick's look at the queue sends the request.
  XDestroyWindow(x, 0x00C0FFEE);
  std::string message;
  // Up to 200 ticks 5 ms apart, about one second, for the error to come back; the loop stops at
  // the first one thrown.
  for (int i = 0; i < 200 && message.empty(); ++i) {
    try {
      display.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } catch (const std::runtime_error &e) {
      message = e.what();
    }
  }
  // Only restores stderr; the printed text is not checked here.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, destroy_failed + "[00C0FFEE]");
}

TEST_F(DisplayTest, ARequestMissingFromTheDatabaseShowsItsNumber) {
  int opcode, event_base, error_base;
  // RANDR's request code is needed for the expected text, since its requests are not in Xlib's
  // error database.
  ASSERT_TRUE(XQueryExtension(x, "RANDR", &opcode, &event_base, &error_base));
  // The error database knows core requests only; RANDR's opcode is the server's choice.
  testing::internal::CaptureStderr();
  XRRScreenResources *res = XRRGetScreenResources(x, display.get_private().root_window);
  ASSERT_TRUE(res);
  // 0x3039 names no CRTC, so the request fails with BadRRCrtc and the call returns null.
  EXPECT_EQ(XRRGetCrtcInfo(x, res, 0x3039), nullptr);
  XRRFreeScreenResources(res);
  testing::internal::GetCapturedStderr();
  try {
    // The error arrived during the round trip, so check_error sees it without a tick.
    G::Display::check_error();
    FAIL() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(e.what(), "Request " + std::to_string(opcode) +
                            " failed with BadRRCrtc (invalid Crtc parameter) [00003039]");
  }
}

TEST_F(DisplayTest, DrainsEventsOfWindowsItDoesNotKnow) {
  XSetWindowAttributes attr = {};
  attr.event_mask = StructureNotifyMask;
  ::Window stranger = XCreateWindow(x, display.get_private().root_window, 0, 0, 8, 8, 0,
                                    CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attr);
  // Mapping and destroying a window with StructureNotifyMask queues events for a window the
  // Display has no object for.
  XMapWindow(x, stranger);
  XDestroyWindow(x, stranger);
  XSync(x, False);
  ASSERT_GT(XEventsQueued(x, QueuedAlready), 0);
  // One tick must empty the queue of these events instead of leaving them behind.
  display.tick();
  EXPECT_EQ(XEventsQueued(x, QueuedAlready), 0);
  EXPECT_FALSE(display.process_events());
}

namespace {

struct Key {
  int type;
  unsigned keycode;
  bool operator==(const Key &) const = default;
};

struct Sent {
  int window;  // 0 or 1
  int type;
  unsigned keycode;
  Time time;
};

struct EventPump: DisplayTest {
  G::Window first{display, 64, 48};
  G::Window second{display, 64, 48};
  // Key events received by first (0) and second (1), in arrival order.
  std::vector<Key> got[2];

  void SetUp() override {
    DisplayTest::SetUp();
    G::Window *windows[] = {&first, &second};
    for (int i = 0; i < 2; ++i)
      windows[i]->signal_input_event.connect([this, i](const XEvent &e) {
        got[i].push_back({e.type, e.xkey.keycode});
      });
  }

  ::Window xid(int i) { return (i ? second : first).get_private().window; }

  // A synthetic key event sent with the mask matching its type, so the window's event selection
  // delivers it.
  void send(const Sent &s) {
    XEvent e = {};
    e.xkey.type = s.type;
    e.xkey.display = x;
    e.xkey.window = xid(s.window);
    e.xkey.root = display.get_private().root_window;
    e.xkey.time = s.time;
    e.xkey.keycode = s.keycode;
    e.xkey.same_screen = True;
    XSendEvent(x, xid(s.window), False, s.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
};

}  // namespace

TEST_F(EventPump, DropsAutoRepeatedPairsWhenAskedTo) {
  struct Case {
    const char *what;
    bool autorepeat;
    std::vector<Sent> sent;
    std::vector<Key> want_first, want_second;
  };
  const int R = KeyRelease, P = KeyPress;
  // With autorepeat off, a release followed by a press of the same key, time and window is dropped
  // as a pair; a different keycode, time or window keeps both. In the last case release 39, peeked
  // as the follower of release 38, is judged again on its own and pairs with press 39.
  const Case cases[] = {
    {"repeat pair", false, {{0, R, 38, 100}, {0, P, 38, 100}}, {}, {}},
    {"repeat pair delivered when repeat is on", true, {{0, R, 38, 100}, {0, P, 38, 100}}, {{R, 38}, {P, 38}}, {}},
    {"other keycode", false, {{0, R, 38, 100}, {0, P, 39, 100}}, {{R, 38}, {P, 39}}, {}},
    {"other time", false, {{0, R, 38, 100}, {0, P, 38, 101}}, {{R, 38}, {P, 38}}, {}},
    {"other window", false, {{0, R, 38, 100}, {1, P, 38, 100}}, {{R, 38}}, {{P, 38}}},
    {"held then let go", false, {{0, P, 38, 90}, {0, R, 38, 100}, {0, P, 38, 100}, {0, R, 38, 110}, {0, P, 38, 110}, {0, R, 38, 120}},
     {{P, 38}, {R, 38}}, {}},
    {"a peeked event is judged again", false, {{0, R, 38, 100}, {0, R, 39, 105}, {0, P, 39, 105}}, {{R, 38}}, {}},
  };
  for (const Case &c: cases) {
    got[0].clear();
    got[1].clear();
    // Both windows are set each case, since the other-window case sends to both.
    first.set_keyboard_autorepeat(c.autorepeat);
    second.set_keyboard_autorepeat(c.autorepeat);
    for (const Sent &s: c.sent)
      send(s);
    // XSync queues every sent event before the single tick, so a pair is seen within one batch.
    XSync(x, False);
    display.tick();
    EXPECT_EQ(got[0], c.want_first) << c.what;
    EXPECT_EQ(got[1], c.want_second) << c.what;
  }
}

TEST_F(EventPump, AReleaseThatEndsTheBatchIsDelivered) {
  first.set_keyboard_autorepeat(false);
  // A release last in the queue has no follower to pair with and is delivered; the matching press
  // in the next tick then comes alone.
  send({0, KeyRelease, 50, 300});
  XSync(x, False);
  display.tick();
  EXPECT_EQ(got[0], (std::vector<Key>{{KeyRelease, 50}}));
  send({0, KeyPress, 50, 300});
  XSync(x, False);
  display.tick();
  EXPECT_EQ(got[0], (std::vector<Key>{{KeyRelease, 50}, {KeyPress, 50}}));
}

TEST_F(EventPump, DropsEventsOfAWindowThatIsGone) {
  // The event is queued for this window before it is destroyed, and the tick must pass it over
  // without throwing.
  auto third = std::make_unique<G::Window>(display, 32, 32);
  ::Window id = third->get_private().window;
  XEvent e = {};
  e.xkey.type = KeyPress;
  e.xkey.window = id;
  e.xkey.keycode = 40;
  XSendEvent(x, id, False, KeyPressMask, &e);
  XSync(x, False);
  third.reset();
  EXPECT_NO_THROW(display.tick());
}

TEST_F(EventPump, ReportsFocusEnteringAndLeavingTheProgram) {
  XServerLock lock;
  ::Window root = display.get_private().root_window;
  // Keep the pointer off our windows, or focus on the root would pass to them.
  XWarpPointer(x, 0, root, 0, 0, 0, 0, 1000, 1000);
  XMoveWindow(x, xid(1), 100, 0);
  XMapWindow(x, xid(0));
  XMapWindow(x, xid(1));
  XSync(x, False);
  // This tick takes the map events before the focus signals are connected.
  display.tick();

  int got_focus = 0, lost_focus = 0;
  display.signal_got_focus.connect([&] { ++got_focus; });
  display.signal_lost_focus.connect([&] { ++lost_focus; });
  struct Step { ::Window target; int got, lost; };
  // got and lost are running totals after each step; focus moving between the program's own
  // windows fires neither signal.
  const Step steps[] = {
    {xid(0), 1, 0},   // into the program
    {xid(1), 1, 0},   // between two of its windows: nothing
    {root, 1, 1},     // out of the program
    {xid(1), 2, 1},
  };
  for (const Step &s: steps) {
    XSetInputFocus(x, s.target, RevertToParent, CurrentTime);
    XSync(x, False);
    display.tick();
    EXPECT_EQ(got_focus, s.got) << s.target;
    EXPECT_EQ(lost_focus, s.lost) << s.target;
  }
  // Focus goes back to following the pointer, so it does not stay on the second window after the
  // test.
  XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
}
