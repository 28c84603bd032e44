/*
 * Tests Qel::Input::Keyboard against a live X server. The fixture opens a Display, makes a 64x64
 * window and a Keyboard on it, and logs each press, release and character emission as text. Key
 * events are built by hand and sent to the window with XSendEvent. pump then syncs with the server
 * and ticks the display so that the Keyboard receives them. The cases cover key codes against
 * characters, modifiers, auto-repeat, slot order, a destroyed keyboard, real input from xdotool
 * and key names.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/window_private.h"
#include "input/keyboard.h"

namespace G = Qel::Graphics;
namespace I = Qel::Input;

namespace {

// One key event sent to the window: its type, the X name of the key's symbol, the
// modifier state and the server time.
struct KeyEvent { int type; const char *x_name; unsigned state; Time time; };

// Members are set up in declaration order: x and win are read from display and window, which are
// declared above them, and the keyboard is built on the finished window.
struct KeyboardTest: testing::Test {
  G::Display display;
  ::Display *x = display.get_private().display;
  G::Window window{display, 64, 64};
  ::Window win = window.get_private().window;
  std::unique_ptr<I::Keyboard> keyboard = std::make_unique<I::Keyboard>(window);
  std::vector<std::string> log;

  void SetUp() override {
    // Keys are logged by the keyboard's own codes and characters by their numeric byte values.
    keyboard->signal_button_press.connect([this](unsigned k) { log.push_back("press " + std::to_string(k)); return false; });
    keyboard->signal_button_release.connect([this](unsigned k) { log.push_back("release " + std::to_string(k)); return false; });
    keyboard->signal_character.connect([this](unsigned char c) { log.push_back("char " + std::to_string(c)); return false; });
  }

  // The keycode comes from the key symbol's name under the server's current keymap. If no key maps
  // to it, the ASSERT fails the test and returns from send before anything is sent.
  void send(const KeyEvent &k) {
    XEvent e = {};
    e.xkey.type = k.type;
    e.xkey.display = x;
    e.xkey.window = win;
    e.xkey.root = DefaultRootWindow(x);
    e.xkey.time = k.time;
    e.xkey.state = k.state;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(x, XStringToKeysym(k.x_name));
    ASSERT_NE(e.xkey.keycode, 0) << "no key for " << k.x_name;
    // The event mask matches the event type so that the event reaches a client that selected key
    // presses or key releases on the window.
    XSendEvent(x, win, False, k.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }

  // Sent events are queued on our connection by the time the server answers a sync.
  void pump() {
    XSync(x, False);
    display.tick();
  }
};

// With auto-repeat on, X reports a held key as a release and a press that share one timestamp. The
// pairs at times 2 and 3 are such repeats, and the release at time 4 is the real one.
const KeyEvent held_a[] = {
    {KeyPress, "a", 0, 1},
    {KeyRelease, "a", 0, 2}, {KeyPress, "a", 0, 2},
    {KeyRelease, "a", 0, 3}, {KeyPress, "a", 0, 3},
    {KeyRelease, "a", 0, 4},
};

struct EventCase {
  const char *what;
  std::vector<KeyEvent> events;
  std::vector<std::string> want;
};

// Characters are what XLookupString gives under the US layout: Escape 0x1b, Return '\r'.
const EventCase event_cases[] = {
    {"Escape", {{KeyPress, "Escape", 0, 1}, {KeyRelease, "Escape", 0, 2}},
     {"press 27", "char 27", "release 27"}},
    {"Return gives ENTER", {{KeyPress, "Return", 0, 1}, {KeyRelease, "Return", 0, 2}},
     {"press 10", "char 13", "release 10"}},
    {"Shift+a", {{KeyPress, "Shift_L", 0, 1}, {KeyPress, "a", ShiftMask, 2}, {KeyRelease, "a", ShiftMask, 3},
                 {KeyRelease, "Shift_L", ShiftMask, 4}},
     {"press 192", "press 65", "char 65", "release 65", "release 192"}},
    {"a without Shift", {{KeyPress, "a", 0, 1}, {KeyRelease, "a", 0, 2}}, {"press 65", "char 97", "release 65"}},
    {"a key without a code of ours still types", {{KeyPress, "apostrophe", 0, 1}, {KeyRelease, "apostrophe", 0, 2}},
     {"char 39"}},
    {"releasing a key never pressed", {{KeyRelease, "b", 0, 1}}, {}},
    {"a second press of a key down", {{KeyPress, "Left", 0, 1}, {KeyPress, "Left", 0, 5}},
     {"press 160"}},
    {"held a with auto-repeat", {std::begin(held_a), std::end(held_a)},
     {"press 65", "char 97", "release 65", "press 65", "char 97", "release 65", "press 65", "char 97", "release 65"}},
};

}  // namespace

// The keyboard is a named KEYBOARD device, and all 256 key codes start released.
TEST_F(KeyboardTest, IsANamedDeviceOf256Keys) {
  EXPECT_EQ(keyboard->get_type(), I::KEYBOARD);
  EXPECT_EQ(keyboard->get_name(), "Keyboard");
  EXPECT_EQ(keyboard->find_subdevice("Keyboard"), keyboard.get());
  for (unsigned k = 0; k < 256; ++k)
    EXPECT_FALSE(keyboard->get_button_state(k));
}

// Each case gets a new Keyboard so that keys left down by an earlier case, such as Left, do not
// carry over. SetUp runs again to connect the logging slots to the new object. Return is code 10
// but types '\r' (13), Shift with a gives 'A' (65), a key with no code of ours gives only its
// character, and a second press of a key already down is not reported again.
TEST_F(KeyboardTest, KeyEventsBecomeKeysAndCharacters) {
  for (const EventCase &c: event_cases) {
    keyboard = std::make_unique<I::Keyboard>(window);
    SetUp();
    log.clear();
    for (const KeyEvent &e: c.events)
      send(e);
    pump();
    EXPECT_EQ(log, c.want) << c.what;
  }
}

// Escape's release carries ShiftMask, yet Shift_L stays down. Key state follows each key's own
// press and release events, not the modifier bits.
TEST_F(KeyboardTest, KeyStateFollowsTheEvents) {
  send({KeyPress, "Escape", 0, 1});
  send({KeyPress, "Shift_L", 0, 2});
  pump();
  EXPECT_TRUE(keyboard->get_button_state(I::KEY_ESC));
  EXPECT_TRUE(keyboard->get_button_state(I::KEY_SHIFT_L));
  send({KeyRelease, "Escape", ShiftMask, 3});
  pump();
  EXPECT_FALSE(keyboard->get_button_state(I::KEY_ESC));
  EXPECT_TRUE(keyboard->get_button_state(I::KEY_SHIFT_L));
}

// With auto-repeat turned off on the window, the release and press pairs that share a timestamp
// disappear, so the held key gives one press, one character and one final release.
TEST_F(KeyboardTest, WithoutAutoRepeatAHeldKeyStaysDown) {
  window.set_keyboard_autorepeat(false);
  for (const KeyEvent &e: held_a)
    send(e);
  pump();
  EXPECT_EQ(log, (std::vector<std::string>{"press 65", "char 97", "release 65"}));
}

// A fresh keyboard without SetUp's logging slots. The first slot returns true, so the second never
// runs, and nothing else is connected to log anything.
TEST_F(KeyboardTest, AHandlingSlotKeepsThePressFromLaterSlots) {
  keyboard = std::make_unique<I::Keyboard>(window);
  keyboard->signal_button_press.connect([this](unsigned) { log.push_back("first"); return true; });
  keyboard->signal_button_press.connect([this](unsigned) { log.push_back("second"); return false; });
  send({KeyPress, "Escape", 0, 1});
  pump();
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

// The window still receives the event, but the destroyed keyboard's slots are gone, so nothing is
// logged.
TEST_F(KeyboardTest, EventsAfterTheKeyboardIsGoneReachNobody) {
  keyboard.reset();
  send({KeyPress, "Escape", 0, 1});
  pump();
  EXPECT_TRUE(log.empty());
}

// xdotool sends its events from a separate client, so they arrive asynchronously. The loop polls
// for up to 10 seconds until all three expected entries are there.
TEST_F(KeyboardTest, XdotoolKeyPressesAndReleasesEscape) {
  XSync(x, False);  // the window must exist on the server before xdotool looks for it
  std::string command = "xdotool key --window " + std::to_string(win) + " Escape";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"press 27", "char 27", "release 27"}));
}

// Names are X key symbol names. Codes with no symbol fall back to "Button N": 39 and 227 are named
// keys without a symbol, and 100 and 255 are not named at all. Code 0 gives "None". A code above
// 255 throws the invalid_argument that key_to_sys raises.
TEST_F(KeyboardTest, ButtonNamesAreXSymbolNames) {
  struct Case { unsigned key; const char *want; };
  const Case cases[] = {
      {0, "None"}, {10, "Return"}, {27, "Escape"}, {65, "a"}, {90, "z"}, {173, "Delete"},
      {228, "XF86AudioRaiseVolume"},
      {39, "Button 39"}, {227, "Button 227"}, {100, "Button 100"}, {255, "Button 255"},
  };
  for (const Case &c: cases)
    EXPECT_EQ(keyboard->get_button_name(c.key), c.want) << c.key;
  try {
    keyboard->get_button_name(300);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "key_to_sys");
  }
}
