/*
 * Keeps a device's button and axis state in growable arrays, reports changes through the signals,
 * and converts the device, mouse axis and mouse button enumerations to and from their names for
 * LexicalBuffer. The setters are the only writers: they grow the arrays on demand, and the getters
 * treat any index past the end as released or 0.
 */
#include "input/device.h"
#include <cstring>
#include <iterator>
#include "strings/format.h"
#include "strings/lexical.h"

namespace Qel::Input {

Device::~Device() = default;

// A plain device has no subdevices, so only index 0 of its own type matches.
Device *Device::find_subdevice(DeviceType t, unsigned index) {
  return t == type && index == 0 ? this : nullptr;
}

Device *Device::find_subdevice(const std::string &n) {
  return n == name ? this : nullptr;
}

std::string Device::get_button_name(unsigned button) const {
  return format("Button %d", button);
}

std::string Device::get_axis_name(unsigned axis) const {
  return format("Axis %d", axis);
}

bool Device::get_button_state(unsigned button) const {
  return button < buttons.size() && buttons[button];
}

float Device::get_axis_value(unsigned axis) const {
  return axis < axes.size() ? axes[axis] : 0.0f;
}

// Only a real change emits. Pressing a button already held stores nothing and signals nothing,
// while a new index first grows the array with released entries.
void Device::set_button_state(unsigned button, bool pressed, bool event) {
  if (button >= buttons.size())
    buttons.resize(static_cast<std::size_t>(button) + 1, 0);
  if (static_cast<bool>(buttons[button]) == pressed)
    return;
  buttons[button] = pressed;
  if (!event)
    return;
  if (pressed)
    signal_button_press.emit(button);
  else
    signal_button_release.emit(button);
}

void Device::set_axis_value(unsigned axis, float value, bool event) {
  if (axis >= axes.size())
    axes.resize(static_cast<std::size_t>(axis) + 1, 0.0f);
  // The old value is kept for the delta: moving from 0.25 to 1.0 emits (axis, 1.0, 0.75).
  float old = axes[axis];
  if (old == value)
    return;
  axes[axis] = value;
  if (event)
    signal_axis_motion.emit(axis, value, value - old);
}

namespace {

// The names of an enumeration, indexed by value from first.
struct EnumNames {
  const char *type_name;
  int first;
  const char *const *names;
  int count;

  // A value outside first..first+count-1 is written as a number, so MouseButton 7 becomes
  // "MouseButton(0x7)". MOUSE_WHEEL_DOWN (5, with first 1) is names[4], "WHEEL_DOWN".
  void write(LexicalBuffer &buf, int value) const {
    if (value >= first && value - first < count)
      buf.set_text(names[value - first]);
    else
      buf.set_text(format("%s(%#x)", type_name, value));
  }

  // Only an exact, case-sensitive match counts, and adding first back makes "LEFT" read as 1.
  int read(const LexicalBuffer &buf) const {
    const std::string &text = buf.get_text();
    for (int i = 0; i < count; ++i)
      if (text == names[i])
        return first + i;
    throw lexical_error(format("conversion of '%s' to %s", text, type_name));
  }
};

const char *const device_type_names[] = {"UNSPECIFIED", "KEYBOARD", "MOUSE", "TOUCH_SURFACE", "GAME_CONTROLLER"};
const char *const mouse_axis_names[] = {"X", "Y"};
const char *const mouse_button_names[] = {"LEFT", "MIDDLE", "RIGHT", "WHEEL_UP", "WHEEL_DOWN"};

const EnumNames device_types = {"DeviceType", 0, device_type_names, std::size(device_type_names)};
const EnumNames mouse_axes = {"MouseAxis", 0, mouse_axis_names, std::size(mouse_axis_names)};
const EnumNames mouse_buttons = {"MouseButton", 1, mouse_button_names, std::size(mouse_button_names)};

}  // namespace

void operator<<(LexicalBuffer &buf, DeviceType t) { device_types.write(buf, t); }
void operator>>(const LexicalBuffer &buf, DeviceType &t) { t = static_cast<DeviceType>(device_types.read(buf)); }
void operator<<(LexicalBuffer &buf, MouseAxis a) { mouse_axes.write(buf, a); }
void operator>>(const LexicalBuffer &buf, MouseAxis &a) { a = static_cast<MouseAxis>(mouse_axes.read(buf)); }
void operator<<(LexicalBuffer &buf, MouseButton b) { mouse_buttons.write(buf, b); }
void operator>>(const LexicalBuffer &buf, MouseButton &b) { b = static_cast<MouseButton>(mouse_buttons.read(buf)); }

}  // namespace Qel::Input
