// The text forms of the render-state enumerations: every name with its value, the form of
// values without a name, and the refusal of anything but the exact name.
#include "gl/core/blend.h"
#include "gl/core/face_cull.h"
#include "gl/core/predicate.h"
#include "gl/core/primitive_type.h"
#include "gl/core/stencil_test.h"
#include "gl/core/texture_sampling.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {
namespace enum_text_test {

using namespace Qel::GL;

namespace {

// Hides each enumeration behind unsigned values, so that one table of cases can drive the reading
// and writing of all of them by type name.
struct TextForm {
  std::function<unsigned(const std::string &)> read;
  std::function<std::string(unsigned)> write;  // empty for the types that are only read
};

// Builds the text form of E: read casts the parsed enumerator to unsigned, and write, when asked
// for, casts the unsigned back to E before formatting it, so it can also write values that name no
// enumerator.
template <typename E>
TextForm text_form(bool writable) {
  TextForm form;
  form.read = [](const std::string &text) { return static_cast<unsigned>(Qel::lexical_cast<E>(text)); };
  if (writable)
    form.write = [](unsigned value) { return Qel::lexical_cast<std::string>(static_cast<E>(value)); };
  return form;
}

// Built once, on first use, as a function-local static. The key is the type name that the cases
// and the expected error messages use; only the first four types are written as well as read.
const std::map<std::string, TextForm> &text_forms() {
  static const std::map<std::string, TextForm> forms = {
      {"Predicate", text_form<Predicate>(true)},
      {"StencilOp", text_form<StencilOp>(true)},
      {"BlendEquation", text_form<BlendEquation>(true)},
      {"BlendFactor", text_form<BlendFactor>(true)},
      {"FaceWinding", text_form<FaceWinding>(false)},
      {"CullMode", text_form<CullMode>(false)},
      {"PrimitiveType", text_form<PrimitiveType>(false)},
      {"TextureFilter", text_form<TextureFilter>(false)},
      {"TextureWrap", text_form<TextureWrap>(false)},
  };
  return forms;
}

// One expected pair of name and underlying value for the type named by type; the hexadecimal test
// reuses it with the written text in name.
struct NameCase {
  const char *type;
  const char *name;
  unsigned value;
};

// Within each type the values run from 0 without gaps, so these cases also fix the order of the
// enumerators.
const NameCase name_cases[] = {
    {"Predicate", "NEVER", 0},
    {"Predicate", "ALWAYS", 1},
    {"Predicate", "LESS", 2},
    {"Predicate", "LEQUAL", 3},
    {"Predicate", "EQUAL", 4},
    {"Predicate", "GREATER", 5},
    {"Predicate", "GEQUAL", 6},
    {"Predicate", "NOTEQUAL", 7},
    {"StencilOp", "KEEP", 0},
    {"StencilOp", "SET_ZERO", 1},
    {"StencilOp", "REPLACE", 2},
    {"StencilOp", "INCR_CLAMP", 3},
    {"StencilOp", "DECR_CLAMP", 4},
    {"StencilOp", "INVERT", 5},
    {"StencilOp", "INCR_WRAP", 6},
    {"StencilOp", "DECR_WRAP", 7},
    {"BlendEquation", "ADD", 0},
    {"BlendEquation", "SUBTRACT", 1},
    {"BlendEquation", "REVERSE_SUBTRACT", 2},
    {"BlendEquation", "MIN", 3},
    {"BlendEquation", "MAX", 4},
    {"BlendFactor", "ZERO", 0},
    {"BlendFactor", "ONE", 1},
    {"BlendFactor", "SRC_COLOR", 2},
    {"BlendFactor", "ONE_MINUS_SRC_COLOR", 3},
    {"BlendFactor", "SRC_ALPHA", 4},
    {"BlendFactor", "ONE_MINUS_SRC_ALPHA", 5},
    {"BlendFactor", "DST_COLOR", 6},
    {"BlendFactor", "ONE_MINUS_DST_COLOR", 7},
    {"BlendFactor", "DST_ALPHA", 8},
    {"BlendFactor", "ONE_MINUS_DST_ALPHA", 9},
    {"BlendFactor", "CONSTANT_COLOR", 10},
    {"BlendFactor", "ONE_MINUS_CONSTANT_COLOR", 11},
    {"BlendFactor", "CONSTANT_ALPHA", 12},
    {"BlendFactor", "ONE_MINUS_CONSTANT_ALPHA", 13},
    {"FaceWinding", "NON_MANIFOLD", 0},
    {"FaceWinding", "CLOCKWISE", 1},
    {"FaceWinding", "COUNTERCLOCKWISE", 2},
    {"CullMode", "NO_CULL", 0},
    {"CullMode", "CULL_FRONT", 1},
    {"CullMode", "CULL_BACK", 2},
    {"PrimitiveType", "POINTS", 0},
    {"PrimitiveType", "LINES", 1},
    {"PrimitiveType", "LINE_STRIP", 2},
    {"PrimitiveType", "TRIANGLES", 3},
    {"PrimitiveType", "TRIANGLE_STRIP", 4},
    {"PrimitiveType", "TRIANGLE_FAN", 5},
    {"PrimitiveType", "PATCHES", 6},
    {"TextureFilter", "NEAREST", 0},
    {"TextureFilter", "LINEAR", 1},
    {"TextureFilter", "NEAREST_MIPMAP_NEAREST", 2},
    {"TextureFilter", "NEAREST_MIPMAP_LINEAR", 3},
    {"TextureFilter", "LINEAR_MIPMAP_NEAREST", 4},
    {"TextureFilter", "LINEAR_MIPMAP_LINEAR", 5},
    {"TextureWrap", "REPEAT", 0},
    {"TextureWrap", "CLAMP_TO_EDGE", 1},
    {"TextureWrap", "CLAMP_TO_BORDER", 2},
    {"TextureWrap", "MIRRORED_REPEAT", 3},
};

TEST(EnumText, EveryNameReadsAndWritesItsValue) {
  for (const NameCase &c : name_cases) {
    // at() throws std::out_of_range for a type name missing from text_forms, which fails the test
    // instead of skipping the case.
    const TextForm &form = text_forms().at(c.type);
    EXPECT_EQ(form.read(c.name), c.value) << c.type << " " << c.name;
    // Types built with writable false hold an empty std::function, so only their reading is
    // checked.
    if (form.write) {
      EXPECT_EQ(form.write(c.value), c.name) << c.type << " " << c.value;
    }
  }
}

// Predicate 9 lies just past NOTEQUAL at 7 and is written as Predicate(0x9): lowercase hexadecimal
// without padding, so 255 gives Predicate(0xff).
TEST(EnumText, ValuesWithoutANameAreWrittenInHexadecimal) {
  const NameCase unnamed[] = {
      {"Predicate", "Predicate(0x9)", 9},
      {"Predicate", "Predicate(0xff)", 255},
      {"StencilOp", "StencilOp(0x8)", 8},
      {"BlendEquation", "BlendEquation(0x5)", 5},
      {"BlendFactor", "BlendFactor(0xe)", 14},
  };
  // Every type listed here is writable; the empty write of a read-only type would throw
  // std::bad_function_call.
  for (const NameCase &c : unnamed)
    EXPECT_EQ(text_forms().at(c.type).write(c.value), c.name) << c.type;
}

// Lowercase, a trailing space, digits, abbreviations, prefixes, an extra underscore and the empty
// string are all refused.
TEST(EnumText, OnlyTheExactNameReads) {
  const std::pair<const char *, const char *> bad[] = {
      {"Predicate", "lequal"},       {"Predicate", "LEQUAL "},    {"Predicate", "3"},
      {"StencilOp", "ZERO"},         {"BlendEquation", "Add"},    {"BlendFactor", "ONE_MINUS"},
      {"FaceWinding", "CCW"},        {"CullMode", "BACK"},        {"PrimitiveType", "QUADS"},
      {"TextureFilter", "LINEAR_"},  {"TextureWrap", "CLAMP"},    {"Predicate", ""},
  };
  for (const auto &[type, text] : bad) {
    try {
      text_forms().at(type).read(text);
      // Reached only when read returned, so the text that was wrongly taken is recorded.
      ADD_FAILURE() << type << " " << text;
    } catch (const Qel::lexical_error &e) {
      // The message holds the text as given and the type name used as the map key, such as
      // conversion of 'lequal' to Predicate.
      EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to " + type);
    }
  }
}

// The cases set the bits as red 1, green 2, blue 4 and alpha 8, so 9 is RED_ALPHA and 14 is
// GREEN_BLUE_ALPHA. All four bits write ALL, no bit writes the empty string, and the values 16 and
// 255, with bits above alpha, are written whole in hexadecimal.
TEST(ColorWriteMaskText, WritesChannelNamesAllOrHexadecimal) {
  const std::pair<unsigned, const char *> written[] = {
      {15, "ALL"}, {3, "RED_GREEN"}, {5, "RED_BLUE"}, {9, "RED_ALPHA"}, {14, "GREEN_BLUE_ALPHA"},
      {1, "RED"},  {8, "ALPHA"},     {0, ""},         {16, "ColorWriteMask(0x10)"}, {255, "ColorWriteMask(0xff)"},
  };
  for (const auto &[value, text] : written)
    EXPECT_EQ(Qel::lexical_cast<std::string>(static_cast<ColorWriteMask>(value)), text) << value;
}

// Channel names join by underscores in any order, so ALPHA_RED_GREEN is 8 + 1 + 2 = 11, and ALL
// may be one of the parts: RED_ALL is 15. The empty string reads as 0.
TEST(ColorWriteMaskText, ReadsCombinedChannels) {
  const std::pair<const char *, unsigned> read[] = {
      {"RED_ALPHA", 9}, {"ALL", 15}, {"RED_ALL", 15}, {"", 0}, {"BLUE", 4}, {"ALPHA_RED_GREEN", 11},
  };
  for (const auto &[text, value] : read)
    EXPECT_EQ(Qel::lexical_cast<ColorWriteMask>(text), value) << text;
  // An unknown channel, lowercase, a space instead of an underscore and NONE are all refused.
  for (const char *text : {"RED_PINK", "red", "RED GREEN", "NONE"}) {
    try {
      (void)Qel::lexical_cast<ColorWriteMask>(text);
      ADD_FAILURE() << text;
    } catch (const Qel::lexical_error &e) {
      // The same message form as the enumerations, with ColorWriteMask as the type.
      EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to ColorWriteMask");
    }
  }
}

}  // namespace

}  // namespace enum_text_test
}  // namespace
