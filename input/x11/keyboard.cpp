#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "input/keyboard.h"
#include "strings/format.h"

namespace Qel::Input {

std::string Keyboard::get_button_name(unsigned key) const {
  if (key == KEY_NONE)
    return "None";
  KeySym sym = key_to_sys(key);
  const char *x_name = sym ? XKeysymToString(sym) : nullptr;
  return x_name ? std::string(x_name) : Device::get_button_name(key);
}

void Keyboard::input_event(const XEvent &event) {
  if (event.type != KeyPress && event.type != KeyRelease)
    return;
  // Xlib takes the event as non-const but only reads it.
  XKeyEvent key_event = event.xkey;
  bool press = event.type == KeyPress;

  // Index 0: the unshifted symbol, so a letter is the same key with or without Shift.
  KeySym sym = XLookupKeysym(&key_event, 0);
  if (sym != NoSymbol) {
    Key key = key_from_sys(static_cast<std::uint32_t>(sym));
    if (key != KEY_NONE)
      set_button_state(key, press, true);
  }

  if (press) {
    char ch;
    if (XLookupString(&key_event, &ch, 1, nullptr, nullptr) > 0)
      signal_character.emit(static_cast<unsigned char>(ch));
  }
}

}  // namespace Qel::Input
