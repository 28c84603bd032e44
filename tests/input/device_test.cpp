/*
 * Tests for Qel::Input::Device. They cover its empty starting state and lookup of itself as a
 * subdevice, and they check that the setters store every value but emit only on a change. They
 * also check that emission stops at the first slot that returns true, that blocked slots are
 * skipped and that a throwing slot leaves the new state stored. The last tests check the text
 * forms of DeviceType, MouseAxis and MouseButton through lexical_cast. TestDevice makes the
 * protected setters callable, and Recorder turns each emission into a line of text so that a whole
 * sequence compares in one check.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include <sigc++/connection.h>
#include "input/device.h"
#include "strings/lexical.h"

namespace {
namespace device_test {

namespace I = Qel::Input;

namespace {

// A mouse-type device named "Pointer". It re-exports the protected setters so the tests can drive
// state changes directly.
struct TestDevice: I::Device {
  TestDevice(): Device(I::MOUSE) { name = "Pointer"; }
  using Device::set_axis_value;
  using Device::set_button_state;
};

// Records every emission as text, so a sequence of them compares in one check.
struct Recorder {
  std::vector<std::string> log;
  explicit Recorder(I::Device &d) {
    // Every slot returns false so that the emission goes on to any slots connected after it.
    d.signal_button_press.connect([this](unsigned b) { log.push_back("press " + std::to_string(b)); return false; });
    d.signal_button_release.connect([this](unsigned b) { log.push_back("release " + std::to_string(b)); return false; });
    // The motion text reads as axis, new value, change. %g prints 0.5 as "0.5" and NaN as "nan",
    // which the expected strings rely on.
    d.signal_axis_motion.connect([this](unsigned a, float v, float c) {
      char text[64];
      std::snprintf(text, sizeof text, "motion %u %g %g", a, v, c);
      log.push_back(text);
      return false;
    });
  }
};

// printf's own text of an unnamed value, the reference for the "%#x" forms.
std::string hex_form(const char *type, int value) {
  // The "#" flag adds "0x" to every value except zero, so ("MouseButton", 6) gives
  // "MouseButton(0x6)" while ("MouseButton", 0) gives "MouseButton(0)".
  char text[64];
  std::snprintf(text, sizeof text, "%s(%#x)", type, value);
  return text;
}

}  // namespace

// Reading a button or axis that was never set, even at index 1000, gives released or 0 rather than
// an error. Unnamed buttons and axes get numbered names.
TEST(Device, StartsEmpty) {
  I::Device d(I::GAME_CONTROLLER);
  EXPECT_EQ(d.get_type(), I::GAME_CONTROLLER);
  EXPECT_EQ(d.get_name(), "");
  EXPECT_FALSE(d.get_button_state(0));
  EXPECT_FALSE(d.get_button_state(1000));
  EXPECT_EQ(d.get_axis_value(5), 0.0f);
  EXPECT_EQ(d.get_button_name(3), "Button 3");
  EXPECT_EQ(d.get_axis_name(1), "Axis 1");
}

// A plain device counts as its own only subdevice: it answers to index 0 of its own type and to
// its exact name. Name matching is case-sensitive, and an empty name matches nothing.
TEST(Device, FindsItselfAsItsOwnSubdevice) {
  TestDevice d;
  EXPECT_EQ(d.find_subdevice(I::MOUSE, 0), &d);
  EXPECT_EQ(d.find_subdevice(I::MOUSE, 1), nullptr);
  EXPECT_EQ(d.find_subdevice(I::KEYBOARD, 0), nullptr);
  EXPECT_EQ(d.find_subdevice("Pointer"), &d);
  EXPECT_EQ(d.find_subdevice("pointer"), nullptr);
  EXPECT_EQ(d.find_subdevice(""), nullptr);
}

// One step of a setter sequence on one device, and what it must emit.
struct SetterStep {
  // BUTTON steps call set_button_state and AXIS steps call set_axis_value.
  enum { BUTTON, AXIS } what;
  unsigned index;
  float value;  // button: non-zero = pressed
  // When false, the setter stores the value without emitting anything.
  bool event;
  // The exact log lines this step must produce, in order.
  std::vector<std::string> emitted;
};

TEST(Device, SettersStoreAndEmitOnlyChanges) {
  // The steps run in order on one device, so each one depends on the state the earlier steps left.
  // The change in a motion line is measured from the stored value: 0.5 to -0.25 gives -0.75. Axis
  // 3 is first set silently to 2.0, so the later move to 1.5 reports -0.5, which shows that silent
  // sets still update the stored base.
  const SetterStep steps[] = {
      {SetterStep::BUTTON, 7, 1, true, {"press 7"}},
      {SetterStep::BUTTON, 7, 1, true, {}},               // already down
      {SetterStep::BUTTON, 7, 0, false, {}},              // stored silently
      {SetterStep::BUTTON, 7, 0, true, {}},               // already up
      {SetterStep::BUTTON, 2, 0, true, {}},               // new entries start released
      {SetterStep::BUTTON, 2, 1, true, {"press 2"}},
      {SetterStep::BUTTON, 2, 0, true, {"release 2"}},
      {SetterStep::AXIS, 0, 0.5f, true, {"motion 0 0.5 0.5"}},
      {SetterStep::AXIS, 0, 0.5f, true, {}},              // same value
      {SetterStep::AXIS, 0, -0.25f, true, {"motion 0 -0.25 -0.75"}},
      {SetterStep::AXIS, 3, 0.0f, true, {}},              // new entries start at 0
      {SetterStep::AXIS, 3, 2.0f, false, {}},
      {SetterStep::AXIS, 3, 1.5f, true, {"motion 3 1.5 -0.5"}},
      {SetterStep::AXIS, 1, NAN, true, {"motion 1 nan nan"}},
      {SetterStep::AXIS, 1, NAN, true, {"motion 1 nan nan"}},  // NaN never equals itself
  };
  TestDevice d;
  Recorder r(d);
  int n = 0;
  for (const SetterStep &s: steps) {
    // The log is cleared before every step so that each expectation covers only that step's
    // emissions.
    r.log.clear();
    if (s.what == SetterStep::BUTTON) {
      d.set_button_state(s.index, s.value != 0, s.event);
      EXPECT_EQ(d.get_button_state(s.index), s.value != 0) << "step " << n;
    } else {
      d.set_axis_value(s.index, s.value, s.event);
      // NaN compares unequal to everything, itself included, so EXPECT_EQ cannot check it.
      if (std::isnan(s.value))
        EXPECT_TRUE(std::isnan(d.get_axis_value(s.index))) << "step " << n;
      else
        EXPECT_EQ(d.get_axis_value(s.index), s.value) << "step " << n;
    }
    EXPECT_EQ(r.log, s.emitted) << "step " << n;
    ++n;
  }
  // Growing never touches the entries below.
  EXPECT_FALSE(d.get_button_state(7));
  EXPECT_EQ(d.get_axis_value(0), -0.25f);
  // Axis 2 was never set. Setting axis 3 made room past it, and it reads as the 0 that new entries
  // start with.
  EXPECT_EQ(d.get_axis_value(2), 0.0f);
}

TEST(Device, EmissionStopsAtTheFirstSlotReturningTrue) {
  // results gives each slot's return value in connection order, called the marks of the slots that
  // actually ran, and result the value emit must return.
  struct Case { std::vector<bool> results; std::string called; bool result; };
  // For example {false, true, false}: slot 0 returns false, so slot 1 runs and returns true, and
  // slot 2 is skipped. That gives "01" and true. With no slots at all, emit returns false.
  const Case cases[] = {
      {{}, "", false},
      {{false, false, false}, "012", false},
      {{true, false}, "0", true},
      {{false, true, false}, "01", true},
      {{false, false, true}, "012", true},
  };
  for (const Case &c: cases) {
    TestDevice d;
    std::string called;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      bool r = c.results[i];
      // Marks '0', '1', '2' identify slots by position; the cases connect at most three.
      char mark = static_cast<char>('0' + i);
      d.signal_button_press.connect([&called, r, mark](unsigned) { called += mark; return r; });
      d.signal_button_release.connect([&called, r, mark](unsigned) { called += mark; return r; });
      d.signal_axis_motion.connect([&called, r, mark](unsigned, float, float) { called += mark; return r; });
    }
    // Three changes, each emitting once: button 1 is pressed, then released, then axis 0 moves
    // from 0 to 1. All three signals must stop at the same slot.
    d.set_button_state(1, true, true);
    EXPECT_EQ(called, c.called) << "press, " << c.results.size() << " slots";
    called.clear();
    d.set_button_state(1, false, true);
    EXPECT_EQ(called, c.called) << "release";
    called.clear();
    d.set_axis_value(0, 1.0f, true);
    EXPECT_EQ(called, c.called) << "motion";
    // Emitted directly to check the return value. Button 9 has no meaning here.
    EXPECT_EQ(d.signal_button_press.emit(9), c.result);
  }
}

TEST(Device, BlockedSlotsAreSkipped) {
  TestDevice d;
  std::string called;
  // Blocking the first connection skips it even though it would return true, so the slot after it
  // runs.
  sigc::connection first = d.signal_button_press.connect([&](unsigned) { called += 'a'; return true; });
  d.signal_button_press.connect([&](unsigned) { called += 'b'; return true; });
  first.block();
  d.set_button_state(4, true, true);
  EXPECT_EQ(called, "b");
}

TEST(Device, AThrowingSlotLeavesTheNewStateStored) {
  TestDevice d;
  // The button state is stored before the emission, so it stays pressed even though the exception
  // escapes set_button_state.
  d.signal_button_press.connect([](unsigned) -> bool { throw std::runtime_error("slot"); });
  EXPECT_THROW(d.set_button_state(3, true, true), std::runtime_error);
  EXPECT_TRUE(d.get_button_state(3));
}

// The numbered forms are built by hex_form. DeviceType 7, MouseAxis 2 and MouseButton 0 and 6 are
// not named values, so they are written as numbers.
TEST(DeviceNames, WriteNamesOrTheNumberedForm) {
  struct Case { std::string text, want; };
  const Case cases[] = {
      {Qel::lexical_cast<std::string>(I::UNSPECIFIED), "UNSPECIFIED"},
      {Qel::lexical_cast<std::string>(I::KEYBOARD), "KEYBOARD"},
      {Qel::lexical_cast<std::string>(I::MOUSE), "MOUSE"},
      {Qel::lexical_cast<std::string>(I::TOUCH_SURFACE), "TOUCH_SURFACE"},
      {Qel::lexical_cast<std::string>(I::GAME_CONTROLLER), "GAME_CONTROLLER"},
      {Qel::lexical_cast<std::string>(static_cast<I::DeviceType>(7)), hex_form("DeviceType", 7)},
      {Qel::lexical_cast<std::string>(I::MOUSE_X), "X"},
      {Qel::lexical_cast<std::string>(I::MOUSE_Y), "Y"},
      {Qel::lexical_cast<std::string>(static_cast<I::MouseAxis>(2)), hex_form("MouseAxis", 2)},
      {Qel::lexical_cast<std::string>(static_cast<I::MouseButton>(0)), hex_form("MouseButton", 0)},
      {Qel::lexical_cast<std::string>(I::MOUSE_LEFT), "LEFT"},
      {Qel::lexical_cast<std::string>(I::MOUSE_MIDDLE), "MIDDLE"},
      {Qel::lexical_cast<std::string>(I::MOUSE_RIGHT), "RIGHT"},
      {Qel::lexical_cast<std::string>(I::MOUSE_WHEEL_UP), "WHEEL_UP"},
      {Qel::lexical_cast<std::string>(I::MOUSE_WHEEL_DOWN), "WHEEL_DOWN"},
      {Qel::lexical_cast<std::string>(static_cast<I::MouseButton>(6)), hex_form("MouseButton", 6)},
  };
  for (const Case &c: cases)
    EXPECT_EQ(c.text, c.want);
}

TEST(DeviceNames, ReadExactNamesOnly) {
  EXPECT_EQ(Qel::lexical_cast<I::DeviceType>("KEYBOARD"), I::KEYBOARD);
  EXPECT_EQ(Qel::lexical_cast<I::DeviceType>("GAME_CONTROLLER"), I::GAME_CONTROLLER);
  EXPECT_EQ(Qel::lexical_cast<I::DeviceType>("UNSPECIFIED"), I::UNSPECIFIED);
  EXPECT_EQ(Qel::lexical_cast<I::MouseAxis>("Y"), I::MOUSE_Y);
  // MouseButton values compare with plain numbers: LEFT is 1 and WHEEL_DOWN is 5.
  EXPECT_EQ(Qel::lexical_cast<I::MouseButton>("WHEEL_DOWN"), 5);
  EXPECT_EQ(Qel::lexical_cast<I::MouseButton>("LEFT"), 1);

  // Each bad case reads the text as the enum and writes it back. Wrapping the reads in captureless
  // lambdas lets one function-pointer type serve all three enums.
  struct Bad { std::string (*read)(const std::string &); std::string text, message; };
  auto device_type = [](const std::string &t) { return Qel::lexical_cast<std::string>(Qel::lexical_cast<I::DeviceType>(t)); };
  auto mouse_axis = [](const std::string &t) { return Qel::lexical_cast<std::string>(Qel::lexical_cast<I::MouseAxis>(t)); };
  auto mouse_button = [](const std::string &t) { return Qel::lexical_cast<std::string>(Qel::lexical_cast<I::MouseButton>(t)); };
  // Only exact spellings are read. Lower case, empty text, numbers, a trailing space and even the
  // numbered form the writer itself produces are all rejected. The message quotes the input and
  // names the target type.
  const Bad bad[] = {
      {device_type, "keyboard", "conversion of 'keyboard' to DeviceType"},
      {device_type, "", "conversion of '' to DeviceType"},
      {device_type, "1", "conversion of '1' to DeviceType"},
      {device_type, "MOUSE ", "conversion of 'MOUSE ' to DeviceType"},
      {mouse_axis, "x", "conversion of 'x' to MouseAxis"},
      {mouse_axis, "Z", "conversion of 'Z' to MouseAxis"},
      {mouse_button, "MouseButton(0)", "conversion of 'MouseButton(0)' to MouseButton"},
      {mouse_button, "Left", "conversion of 'Left' to MouseButton"},
  };
  for (const Bad &b: bad) {
    try {
      b.read(b.text);
      // Reached only if the read did not throw.
      ADD_FAILURE() << "no exception for '" << b.text << "'";
    } catch (const Qel::lexical_error &e) {
      EXPECT_EQ(std::string(e.what()), b.message);
    }
  }
}

}  // namespace device_test
}  // namespace
