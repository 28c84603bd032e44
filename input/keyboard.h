#ifndef QEL_INPUT_KEYBOARD_H
#define QEL_INPUT_KEYBOARD_H

#include <string>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include "input/device.h"
#include "input/keys.h"

union _XEvent;
typedef union _XEvent XEvent;

namespace Qel::Graphics {
class Window;
}

namespace Qel::Input {

// The keyboard of one window: its buttons are the 256 key codes of Key, fed from the
// window's key events; typed text comes through signal_character. It must be destroyed
// before its window.
class Keyboard: public Device, public sigc::trackable {
public:
  // A key press produced this byte of text, in the encoding X gives.
  sigc::signal<Handled, unsigned char>::accumulated<StopAtFirstTrue> signal_character;

  explicit Keyboard(Graphics::Window &);
  ~Keyboard() override;

  // "None" for KEY_NONE, else X's name of the key's symbol ("Escape", "a"), or
  // "Button %d" for a key without one.
  std::string get_button_name(unsigned key) const override;

private:
  void input_event(const XEvent &);

  Graphics::Window &window;
};

}  // namespace Qel::Input

#endif
