/*
 * Maps key codes to X key symbols and to names, in both directions. One list of entries feeds two
 * tables built on first use: arrays of 256 slots indexed by code, for code-to-symbol and
 * code-to-name, and a vector sorted by symbol, for symbol-to-code lookups by binary search. Names
 * are read back by a linear scan of the list itself.
 */
#include "input/keys.h"
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "strings/format.h"
#include "strings/lexical.h"

namespace Qel::Input {

namespace {

struct KeyEntry {
  unsigned code;
  const char *name;
  std::uint32_t sym;  // X key symbol, 0 for none
};

// A code not listed here has no name and symbol 0. An entry with symbol 0 (NONE, APOSTROPHE, BACK)
// can be named but is never produced from a symbol. Each code must stay below 256, since it
// indexes the arrays of KeyTable.
const KeyEntry key_entries[] = {
  {0, "NONE", 0},
  {8, "BACKSPACE", 0xff08},
  {9, "TAB", 0xff09},
  {10, "ENTER", 0xff0d},
  {27, "ESC", 0xff1b},
  {32, "SPACE", 0x20},
  {39, "APOSTROPHE", 0},
  {43, "PLUS", 0x2b},
  {44, "COMMA", 0x2c},
  {45, "MINUS", 0x2d},
  {46, "PERIOD", 0x2e},
  {47, "SLASH", 0x2f},
  {48, "0", 0x30},
  {49, "1", 0x31},
  {50, "2", 0x32},
  {51, "3", 0x33},
  {52, "4", 0x34},
  {53, "5", 0x35},
  {54, "6", 0x36},
  {55, "7", 0x37},
  {56, "8", 0x38},
  {57, "9", 0x39},
  {59, "SEMICOLON", 0x3b},
  {60, "LESS", 0x3c},
  {61, "EQUAL", 0x3d},
  {65, "A", 0x61},
  {66, "B", 0x62},
  {67, "C", 0x63},
  {68, "D", 0x64},
  {69, "E", 0x65},
  {70, "F", 0x66},
  {71, "G", 0x67},
  {72, "H", 0x68},
  {73, "I", 0x69},
  {74, "J", 0x6a},
  {75, "K", 0x6b},
  {76, "L", 0x6c},
  {77, "M", 0x6d},
  {78, "N", 0x6e},
  {79, "O", 0x6f},
  {80, "P", 0x70},
  {81, "Q", 0x71},
  {82, "R", 0x72},
  {83, "S", 0x73},
  {84, "T", 0x74},
  {85, "U", 0x75},
  {86, "V", 0x76},
  {87, "W", 0x77},
  {88, "X", 0x78},
  {89, "Y", 0x79},
  {90, "Z", 0x7a},
  {91, "BRACKET_L", 0x5b},
  {92, "BACKSLASH", 0x5c},
  {93, "BRACKET_R", 0x5d},
  {96, "GRAVE", 0x60},
  {128, "ADIAERESIS", 0xe4},
  {129, "ODIAERESIS", 0xf6},
  {130, "UDIAERESIS", 0xfc},
  {131, "ARING", 0xe5},
  {160, "LEFT", 0xff51},
  {161, "RIGHT", 0xff53},
  {162, "UP", 0xff52},
  {163, "DOWN", 0xff54},
  {168, "HOME", 0xff50},
  {169, "END", 0xff57},
  {170, "PGUP", 0xff55},
  {171, "PGDN", 0xff56},
  {172, "INSERT", 0xff63},
  {173, "DELETE", 0xffff},
  {177, "F1", 0xffbe},
  {178, "F2", 0xffbf},
  {179, "F3", 0xffc0},
  {180, "F4", 0xffc1},
  {181, "F5", 0xffc2},
  {182, "F6", 0xffc3},
  {183, "F7", 0xffc4},
  {184, "F8", 0xffc5},
  {185, "F9", 0xffc6},
  {186, "F10", 0xffc7},
  {187, "F11", 0xffc8},
  {188, "F12", 0xffc9},
  {192, "SHIFT_L", 0xffe1},
  {193, "SHIFT_R", 0xffe2},
  {194, "CTRL_L", 0xffe3},
  {195, "CTRL_R", 0xffe4},
  {196, "ALT_L", 0xffe9},
  {197, "ALT_R", 0xffea},
  {198, "SUPER_L", 0xffeb},
  {199, "SUPER_R", 0xffec},
  {200, "CAPS_LOCK", 0xffe5},
  {201, "SCROLL_LOCK", 0xff14},
  {202, "NUM_LOCK", 0xff7f},
  {208, "KP0", 0xffb0},
  {209, "KP1", 0xffb1},
  {210, "KP2", 0xffb2},
  {211, "KP3", 0xffb3},
  {212, "KP4", 0xffb4},
  {213, "KP5", 0xffb5},
  {214, "KP6", 0xffb6},
  {215, "KP7", 0xffb7},
  {216, "KP8", 0xffb8},
  {217, "KP9", 0xffb9},
  {218, "KP_ADD", 0xffab},
  {219, "KP_SUBTRACT", 0xffad},
  {220, "KP_MULTIPLY", 0xffaa},
  {221, "KP_DIVIDE", 0xffaf},
  {222, "KP_SEPARATOR", 0xffac},
  {224, "PAUSE", 0xff13},
  {225, "PRINT_SCREEN", 0xff61},
  {226, "MENU", 0xff67},
  {227, "BACK", 0},
  {228, "VOLUME_UP", 0x1008ff13},
  {229, "VOLUME_DOWN", 0x1008ff11},};

struct KeyTable {
  // The braces value-initialize the arrays, so every slot not filled from key_entries is null or
  // 0.
  std::array<const char *, 256> names{};
  std::array<std::uint32_t, 256> syms{};

  KeyTable() {
    for (const KeyEntry &e: key_entries) {
      names[e.code] = e.name;
      syms[e.code] = e.sym;
    }
  }
};

const KeyTable &table() {
  // Built once, on the first call; since C++11 the initialization of a function-local static is
  // thread-safe.
  static const KeyTable t;
  return t;
}

// (symbol, key) pairs sorted by symbol, for the binary search of key_from_sys.
const std::vector<std::pair<std::uint32_t, Key>> &reverse_table() {
  static const std::vector<std::pair<std::uint32_t, Key>> pairs = [] {
    std::vector<std::pair<std::uint32_t, Key>> p;
    const KeyTable &t = table();
    // Codes with symbol 0 are left out, so key_from_sys never returns them. The pairs sort by
    // symbol first.
    for (unsigned code = 0; code < 256; ++code)
      if (t.syms[code])
        p.emplace_back(t.syms[code], static_cast<Key>(code));
    std::sort(p.begin(), p.end());
    return p;
  }();
  return pairs;
}

}  // namespace

std::uint32_t key_to_sys(unsigned key) {
  if (key > 255)
    throw std::invalid_argument("key_to_sys");
  return table().syms[key];
}

Key key_from_sys(std::uint32_t sym) {
  const auto &pairs = reverse_table();
  // lower_bound finds the first pair whose symbol is not below sym, and the equality test then
  // rejects a near miss. For symbol 0x61 the search lands on (0x61, KEY_A) and returns code 65.
  auto i = std::lower_bound(pairs.begin(), pairs.end(), sym,
                            [](const std::pair<std::uint32_t, Key> &p, std::uint32_t s) { return p.first < s; });
  return i != pairs.end() && i->first == sym ? i->second : KEY_NONE;
}

void operator<<(LexicalBuffer &buf, Key key) {
  // Codes above 255 and unlisted codes get the same numeric form, so code 100 is written
  // "Key(0x64)".
  const char *name = key < 256 ? table().names[key] : nullptr;
  if (name)
    buf.set_text(name);
  else
    buf.set_text(format("Key(%#x)", static_cast<int>(key)));
}

void operator>>(const LexicalBuffer &buf, Key &key) {
  const std::string &text = buf.get_text();
  // Only the exact names the writer produces are accepted, so "ENTER" reads back as 10. The
  // numeric form "Key(0x64)" matches no entry and throws.
  for (const KeyEntry &e: key_entries)
    if (text == e.name) {
      key = static_cast<Key>(e.code);
      return;
    }
  throw lexical_error(format("conversion of '%s' to Key", text));
}

}  // namespace Qel::Input
