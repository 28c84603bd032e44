#ifndef QEL_INPUT_DEVICE_H
#define QEL_INPUT_DEVICE_H

#include <string>
#include <vector>
#include <sigc++/signal.h>
#include "core/noncopyable.h"

namespace Qel {
class LexicalBuffer;
}

namespace Qel::Input {

enum DeviceType: int {
  UNSPECIFIED = 0,
  KEYBOARD = 1,
  MOUSE = 2,
  TOUCH_SURFACE = 3,
  GAME_CONTROLLER = 4
};

enum MouseAxis: int {
  MOUSE_X = 0,
  MOUSE_Y = 1
};

// There is no button 0.
enum MouseButton: int {
  MOUSE_LEFT = 1,
  MOUSE_MIDDLE = 2,
  MOUSE_RIGHT = 3,
  MOUSE_WHEEL_UP = 4,
  MOUSE_WHEEL_DOWN = 5
};

// A slot's answer to an input signal. libsigc++ hands the accumulator the previous answer
// again for a blocked or empty slot, and an indeterminate one before any slot has run; an
// answer that starts false keeps those from reading as "handled".
struct Handled {
  bool value = false;
  Handled() = default;
  Handled(bool v): value(v) {}
  operator bool() const { return value; }
};

// Emission of an input signal: the slots run in connection order until one returns true,
// so a slot that handles an event keeps it from those connected after it.
struct StopAtFirstTrue {
  typedef bool result_type;
  template <typename Iterator>
  bool operator()(Iterator first, Iterator last) const {
    for (; first != last; ++first)
      if (*first)
        return true;
    return false;
  }
};

// An input device: the current state of its buttons and axes, and signals announcing
// their changes. Concrete devices feed it from their platform events through
// set_button_state and set_axis_value; users connect to the signals or poll the state.
class Device: public NonCopyable {
public:
  sigc::signal<Handled, unsigned>::accumulated<StopAtFirstTrue> signal_button_press;
  sigc::signal<Handled, unsigned>::accumulated<StopAtFirstTrue> signal_button_release;
  // (axis, new value, new value minus old value)
  sigc::signal<Handled, unsigned, float, float>::accumulated<StopAtFirstTrue> signal_axis_motion;

  explicit Device(DeviceType t): type(t) {}
  ~Device() override;

  // This device when the type is its own and the index 0, else null.
  virtual Device *find_subdevice(DeviceType, unsigned index);
  // This device when the name is exactly its own, else null.
  virtual Device *find_subdevice(const std::string &name);
  virtual std::string get_button_name(unsigned button) const;
  virtual std::string get_axis_name(unsigned axis) const;

  DeviceType get_type() const { return type; }
  const std::string &get_name() const { return name; }

  // Released, or 0, beyond the stored entries.
  bool get_button_state(unsigned button) const;
  float get_axis_value(unsigned axis) const;

protected:
  // Store a state, growing the arrays as needed; a change emits its signal when event is
  // true. Setting the stored state again does nothing.
  void set_button_state(unsigned button, bool pressed, bool event);
  void set_axis_value(unsigned axis, float value, bool event);

  DeviceType type;
  std::string name;
  std::vector<unsigned char> buttons;
  std::vector<float> axes;
};

void operator<<(LexicalBuffer &, DeviceType);
void operator>>(const LexicalBuffer &, DeviceType &);
void operator<<(LexicalBuffer &, MouseAxis);
void operator>>(const LexicalBuffer &, MouseAxis &);
void operator<<(LexicalBuffer &, MouseButton);
void operator>>(const LexicalBuffer &, MouseButton &);

}  // namespace Qel::Input

#endif
