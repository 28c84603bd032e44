#include "input/keyboard.h"
#include "graphics/window.h"

namespace Qel::Input {

Keyboard::Keyboard(Graphics::Window &w):
  Device(KEYBOARD),
  window(w)
{
  name = "Keyboard";
  buttons.assign(256, 0);
  // Tied to our trackable part: destroying the keyboard ends the connection.
  window.signal_input_event.connect(sigc::mem_fun(*this, &Keyboard::input_event));
}

Keyboard::~Keyboard() = default;

}  // namespace Qel::Input
