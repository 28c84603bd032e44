/*
 * Checks the key table of Qel::Input against libX11. key_to_sys and key_from_sys must agree with
 * XStringToKeysym for every named key, every other code below 256 must map to no symbol, and
 * lexical_cast must read and write key names in both directions. named_keys builds the expected
 * table from a hand-written list plus generated ranges for digits, keypad digits, letters and
 * function keys.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <X11/Xlib.h>
#include "input/keys.h"
#include "strings/lexical.h"

namespace I = Qel::Input;

namespace {

// Every named key with the X name of its symbol ("" for none), as the key table lists them.
struct NamedKey { unsigned code; std::string name, x_name; };

// Returns the 113 expected keys: 55 listed by hand and 58 generated.
std::vector<NamedKey> named_keys() {
  std::vector<NamedKey> keys = {
      {0, "NONE", ""}, {8, "BACKSPACE", "BackSpace"}, {9, "TAB", "Tab"}, {10, "ENTER", "Return"},
      {27, "ESC", "Escape"}, {32, "SPACE", "space"}, {39, "APOSTROPHE", ""}, {43, "PLUS", "plus"},
      {44, "COMMA", "comma"}, {45, "MINUS", "minus"}, {46, "PERIOD", "period"}, {47, "SLASH", "slash"},
      {59, "SEMICOLON", "semicolon"}, {60, "LESS", "less"}, {61, "EQUAL", "equal"},
      {91, "BRACKET_L", "bracketleft"}, {92, "BACKSLASH", "backslash"}, {93, "BRACKET_R", "bracketright"},
      {96, "GRAVE", "grave"}, {128, "ADIAERESIS", "adiaeresis"}, {129, "ODIAERESIS", "odiaeresis"},
      {130, "UDIAERESIS", "udiaeresis"}, {131, "ARING", "aring"}, {160, "LEFT", "Left"},
      {161, "RIGHT", "Right"}, {162, "UP", "Up"}, {163, "DOWN", "Down"}, {168, "HOME", "Home"},
      {169, "END", "End"}, {170, "PGUP", "Prior"}, {171, "PGDN", "Next"}, {172, "INSERT", "Insert"},
      {173, "DELETE", "Delete"}, {192, "SHIFT_L", "Shift_L"}, {193, "SHIFT_R", "Shift_R"},
      {194, "CTRL_L", "Control_L"}, {195, "CTRL_R", "Control_R"}, {196, "ALT_L", "Alt_L"},
      {197, "ALT_R", "Alt_R"}, {198, "SUPER_L", "Super_L"}, {199, "SUPER_R", "Super_R"},
      {200, "CAPS_LOCK", "Caps_Lock"}, {201, "SCROLL_LOCK", "Scroll_Lock"}, {202, "NUM_LOCK", "Num_Lock"},
      {218, "KP_ADD", "KP_Add"}, {219, "KP_SUBTRACT", "KP_Subtract"}, {220, "KP_MULTIPLY", "KP_Multiply"},
      {221, "KP_DIVIDE", "KP_Divide"}, {222, "KP_SEPARATOR", "KP_Separator"}, {224, "PAUSE", "Pause"},
      {225, "PRINT_SCREEN", "Print"}, {226, "MENU", "Menu"}, {227, "BACK", ""},
      {228, "VOLUME_UP", "XF86AudioRaiseVolume"}, {229, "VOLUME_DOWN", "XF86AudioLowerVolume"},
  };
  // Digits use their ASCII codes 48-57 with X names "0" to "9", and keypad digits take 208-217
  // with X names "KP_0" to "KP_9".
  for (unsigned i = 0; i < 10; ++i) {
    keys.push_back({48 + i, std::to_string(i), std::to_string(i)});
    keys.push_back({208 + i, "KP" + std::to_string(i), "KP_" + std::to_string(i)});
  }
  // Letters use the upper-case ASCII codes 65-90 and upper-case names, but their X names are lower
  // case because the symbol is the unshifted one.
  for (unsigned i = 0; i < 26; ++i)
    keys.push_back({65 + i, std::string(1, char('A' + i)), std::string(1, char('a' + i))});
  // F1 to F12 take codes 177-188.
  for (unsigned i = 0; i < 12; ++i)
    keys.push_back({177 + i, "F" + std::to_string(i + 1), "F" + std::to_string(i + 1)});
  return keys;
}

}  // namespace

TEST(Keys, SymbolsAgreeWithLibX11) {
  std::vector<NamedKey> keys = named_keys();
  // 55 listed entries plus 10 + 10 + 26 + 12 generated ones gives 113.
  ASSERT_EQ(keys.size(), 113u);
  std::set<unsigned> named;
  std::set<std::uint32_t> symbols;
  for (const NamedKey &k: keys) {
    named.insert(k.code);
    // An empty X name means the expected symbol is 0. Otherwise the name must resolve, so a
    // misspelled name fails here instead of being compared against NoSymbol.
    std::uint32_t want = k.x_name.empty() ? 0 : XStringToKeysym(k.x_name.c_str());
    ASSERT_TRUE(k.x_name.empty() || want != NoSymbol) << k.x_name;
    EXPECT_EQ(I::key_to_sys(k.code), want) << k.name;
    if (want) {
      symbols.insert(want);
      // The reverse lookup is checked only for keys that have a real symbol.
      EXPECT_EQ(I::key_from_sys(want), k.code) << k.x_name;
    }
  }
  EXPECT_EQ(named.size(), 113u);
  // 113 keys minus the three without a symbol (0, 39 and 227) gives 110. Any symbol used twice
  // would make the set smaller.
  EXPECT_EQ(symbols.size(), 110u);  // no symbol twice
  // Every code below 256 that is not in the table must map to symbol 0.
  for (unsigned code = 0; code < 256; ++code) {
    if (!named.count(code)) {
      EXPECT_EQ(I::key_to_sys(code), 0u) << code;
    }
  }
}

// Symbol 0 and symbols outside the table, such as F13 or 0xffffffff, give KEY_NONE. key_to_sys
// accepts codes 0-255, returning 0 for unnamed ones like 255, and throws invalid_argument
// "key_to_sys" from 256 upward.
TEST(Keys, SymbolLookupEdges) {
  EXPECT_EQ(I::key_from_sys(0x41), I::KEY_NONE);  // upper-case A: letters come unshifted
  EXPECT_EQ(I::key_from_sys(0x61), I::KEY_A);
  EXPECT_EQ(I::key_from_sys(0), I::KEY_NONE);
  EXPECT_EQ(I::key_from_sys(XStringToKeysym("F13")), I::KEY_NONE);
  EXPECT_EQ(I::key_from_sys(0xffffffff), I::KEY_NONE);
  EXPECT_EQ(I::key_from_sys(0x1008ff13), I::KEY_VOLUME_UP);  // the largest symbol
  EXPECT_EQ(I::key_to_sys(255), 0u);
  for (unsigned bad: {256u, 300u, 0xffffffffu}) {
    try {
      I::key_to_sys(bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "key_to_sys");
    }
  }
}

// Every named key writes its name and reads back from it. Unnamed codes, 256 included, are written
// as "Key(%#x)", so 100 gives "Key(0x64)".
TEST(Keys, NamesBothWays) {
  for (const NamedKey &k: named_keys()) {
    EXPECT_EQ(Qel::lexical_cast<std::string>(static_cast<I::Key>(k.code)), k.name);
    EXPECT_EQ(Qel::lexical_cast<I::Key>(k.name), k.code);
  }
  // printf's "%#x" gives the reference text of unnamed codes.
  for (unsigned code: {1u, 100u, 255u, 256u}) {
    char want[32];
    std::snprintf(want, sizeof want, "Key(%#x)", code);
    EXPECT_EQ(Qel::lexical_cast<std::string>(static_cast<I::Key>(code)), want);
  }
  EXPECT_EQ(Qel::lexical_cast<std::string>(I::KEY_UDIAERESIS), "UDIAERESIS");
  EXPECT_EQ(Qel::lexical_cast<I::Key>("UDIAERESIS"), 130u);
  // Only exact upper-case names are read. Lower case, "a" (an X name rather than ours), a trailing
  // space, a number, a key that does not exist and even the numbered form the writer produces are
  // all rejected, with a message that quotes the input.
  for (const char *bad: {"enter", "a", "", "Key(0x64)", "ENTER ", "10", "F13", "kp0"}) {
    try {
      Qel::lexical_cast<I::Key>(bad);
      ADD_FAILURE() << bad;
    } catch (const Qel::lexical_error &e) {
      EXPECT_EQ(std::string(e.what()), "conversion of '" + std::string(bad) + "' to Key");
    }
  }
}
