#ifndef QEL_INPUT_KEYS_H
#define QEL_INPUT_KEYS_H

#include <cstdint>

namespace Qel {
class LexicalBuffer;
}

namespace Qel::Input {

// The system's own key codes, 0 to 255: character keys have their ASCII codes (the
// upper-case letter for a letter key), the others codes above 127.
enum Key: unsigned {
  KEY_NONE = 0,
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_ENTER = 10,
  KEY_ESC = 27,
  KEY_SPACE = 32,
  KEY_APOSTROPHE = 39,
  KEY_PLUS = 43,
  KEY_COMMA = 44,
  KEY_MINUS = 45,
  KEY_PERIOD = 46,
  KEY_SLASH = 47,
  KEY_0 = 48,
  KEY_1 = 49,
  KEY_2 = 50,
  KEY_3 = 51,
  KEY_4 = 52,
  KEY_5 = 53,
  KEY_6 = 54,
  KEY_7 = 55,
  KEY_8 = 56,
  KEY_9 = 57,
  KEY_SEMICOLON = 59,
  KEY_LESS = 60,
  KEY_EQUAL = 61,
  KEY_A = 65,
  KEY_B = 66,
  KEY_C = 67,
  KEY_D = 68,
  KEY_E = 69,
  KEY_F = 70,
  KEY_G = 71,
  KEY_H = 72,
  KEY_I = 73,
  KEY_J = 74,
  KEY_K = 75,
  KEY_L = 76,
  KEY_M = 77,
  KEY_N = 78,
  KEY_O = 79,
  KEY_P = 80,
  KEY_Q = 81,
  KEY_R = 82,
  KEY_S = 83,
  KEY_T = 84,
  KEY_U = 85,
  KEY_V = 86,
  KEY_W = 87,
  KEY_X = 88,
  KEY_Y = 89,
  KEY_Z = 90,
  KEY_BRACKET_L = 91,
  KEY_BACKSLASH = 92,
  KEY_BRACKET_R = 93,
  KEY_GRAVE = 96,
  KEY_ADIAERESIS = 128,
  KEY_ODIAERESIS = 129,
  KEY_UDIAERESIS = 130,
  KEY_ARING = 131,
  KEY_LEFT = 160,
  KEY_RIGHT = 161,
  KEY_UP = 162,
  KEY_DOWN = 163,
  KEY_HOME = 168,
  KEY_END = 169,
  KEY_PGUP = 170,
  KEY_PGDN = 171,
  KEY_INSERT = 172,
  KEY_DELETE = 173,
  KEY_F1 = 177,
  KEY_F2 = 178,
  KEY_F3 = 179,
  KEY_F4 = 180,
  KEY_F5 = 181,
  KEY_F6 = 182,
  KEY_F7 = 183,
  KEY_F8 = 184,
  KEY_F9 = 185,
  KEY_F10 = 186,
  KEY_F11 = 187,
  KEY_F12 = 188,
  KEY_SHIFT_L = 192,
  KEY_SHIFT_R = 193,
  KEY_CTRL_L = 194,
  KEY_CTRL_R = 195,
  KEY_ALT_L = 196,
  KEY_ALT_R = 197,
  KEY_SUPER_L = 198,
  KEY_SUPER_R = 199,
  KEY_CAPS_LOCK = 200,
  KEY_SCROLL_LOCK = 201,
  KEY_NUM_LOCK = 202,
  KEY_KP0 = 208,
  KEY_KP1 = 209,
  KEY_KP2 = 210,
  KEY_KP3 = 211,
  KEY_KP4 = 212,
  KEY_KP5 = 213,
  KEY_KP6 = 214,
  KEY_KP7 = 215,
  KEY_KP8 = 216,
  KEY_KP9 = 217,
  KEY_KP_ADD = 218,
  KEY_KP_SUBTRACT = 219,
  KEY_KP_MULTIPLY = 220,
  KEY_KP_DIVIDE = 221,
  KEY_KP_SEPARATOR = 222,
  KEY_PAUSE = 224,
  KEY_PRINT_SCREEN = 225,
  KEY_MENU = 226,
  KEY_BACK = 227,
  KEY_VOLUME_UP = 228,
  KEY_VOLUME_DOWN = 229,};

// The X key symbol of a key, 0 for a key without one; std::invalid_argument "key_to_sys"
// for a code above 255.
std::uint32_t key_to_sys(unsigned key);
// The key of an X key symbol; KEY_NONE for a symbol that is no key of ours.
Key key_from_sys(std::uint32_t sym);

// Key names: "ENTER", "A", "0"...; a code without a name is written "Key(0x64)".
void operator<<(LexicalBuffer &, Key);
void operator>>(const LexicalBuffer &, Key &);

}  // namespace Qel::Input

#endif
