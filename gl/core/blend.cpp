/*
 * Converts the blend enums to and from text and loads a Blend from a data file. Equations and
 * factors use name tables through write_enum and read_enum. The write mask is a set of bits,
 * written as channel names joined by "_", with "ALL" for all four and a numeric form for bits
 * outside the four channels. The loader sets fields directly, and for equation and factors it also
 * turns blending on.
 */
#include "gl/core/blend.h"

#include "datafile/loader_actions.h"
#include "gl/core/enum_text.h"
#include "strings/format.h"
#include "strings/utils.h"

namespace Qel::GL {

namespace {

// Each table maps names to values in both directions, for writing and for reading.
const EnumName equation_names[] = {
    {"ADD", ADD}, {"SUBTRACT", SUBTRACT}, {"REVERSE_SUBTRACT", REVERSE_SUBTRACT}, {"MIN", MIN}, {"MAX", MAX},
};

const EnumName factor_names[] = {
    {"ZERO", ZERO},
    {"ONE", ONE},
    {"SRC_COLOR", SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", ONE_MINUS_SRC_COLOR},
    {"SRC_ALPHA", SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", ONE_MINUS_SRC_ALPHA},
    {"DST_COLOR", DST_COLOR},
    {"ONE_MINUS_DST_COLOR", ONE_MINUS_DST_COLOR},
    {"DST_ALPHA", DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", ONE_MINUS_DST_ALPHA},
    {"CONSTANT_COLOR", CONSTANT_COLOR},
    {"ONE_MINUS_CONSTANT_COLOR", ONE_MINUS_CONSTANT_COLOR},
    {"CONSTANT_ALPHA", CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", ONE_MINUS_CONSTANT_ALPHA},
};

// In the order the channels are written; "ALL" is read only.
const EnumName channel_names[] = {
    {"RED", WRITE_RED}, {"GREEN", WRITE_GREEN}, {"BLUE", WRITE_BLUE}, {"ALPHA", WRITE_ALPHA}, {"ALL", WRITE_ALL},
};

}  // namespace

void operator<<(LexicalBuffer &buffer, BlendEquation equation) {
  write_enum(buffer, equation, equation_names, "BlendEquation");
}

void operator>>(const LexicalBuffer &buffer, BlendEquation &equation) {
  equation = static_cast<BlendEquation>(read_enum(buffer, equation_names, "BlendEquation"));
}

void operator<<(LexicalBuffer &buffer, BlendFactor factor) { write_enum(buffer, factor, factor_names, "BlendFactor"); }

void operator>>(const LexicalBuffer &buffer, BlendFactor &factor) {
  factor = static_cast<BlendFactor>(read_enum(buffer, factor_names, "BlendFactor"));
}

void operator<<(LexicalBuffer &buffer, ColorWriteMask mask) {
  if (mask == WRITE_ALL) {
    buffer.set_text("ALL");
    return;
  }
  // A bit above the four channels has no name, so such a value is written as a number.
  if (mask > WRITE_ALL) {
    buffer.set_text(format("ColorWriteMask(%#x)", static_cast<unsigned>(mask)));
    return;
  }
  std::string text;
  // "ALL" is skipped here because it would match every mask. Mask 5 (red and blue) writes
  // "RED_BLUE"; mask 0 writes no name.
  for (const EnumName &channel : channel_names)
    if (channel.value != WRITE_ALL && (mask & channel.value))
      append_separated(text, "_", channel.name);
  buffer.set_text(std::move(text));
}

void operator>>(const LexicalBuffer &buffer, ColorWriteMask &mask) {
  unsigned channels = 0;
  // Pieces are ORed together, so order and repeats don't matter: "BLUE_RED" and "RED_BLUE" both
  // read as 5, and "RED_ALL" reads as 15.
  for (const std::string &piece : split(buffer.get_text(), '_')) {
    const EnumName *found = nullptr;
    for (const EnumName &channel : channel_names)
      if (piece == channel.name)
        found = &channel;
    // One unknown piece makes the whole text fail.
    if (!found)
      throw_conversion_error(buffer.get_text(), "ColorWriteMask");
    channels |= found->value;
  }
  mask = static_cast<ColorWriteMask>(channels);
}

Blend::Loader::Loader(Blend &blend) : ObjectLoader<Blend>(blend) { set_actions(shared_actions<Loader>()); }

void Blend::Loader::init_actions() {
  // Loaded straight into the field, leaving enabled as it is.
  add_keyword("alpha_to_coverage", new DataFile::LoadValue1<Blend, bool>(&Blend::alpha_to_coverage));
  add_keyword("equation", new DataFile::LoaderFunc1<Loader, BlendEquation>(&Loader::equation));
  add_keyword("factors", new DataFile::LoaderFuncN<Loader, BlendFactor, BlendFactor>(&Loader::factors));
  add_keyword("constant", new DataFile::LoaderFuncN<Loader, float, float, float, float>(&Loader::constant));
}

void Blend::Loader::equation(BlendEquation eq) {
  // Naming an equation turns blending on, so a block with only "equation" or only "factors"
  // enables it.
  obj.enabled = true;
  obj.equation = eq;
}

void Blend::Loader::factors(BlendFactor src, BlendFactor dst) {
  obj.enabled = true;
  obj.src_factor = src;
  obj.dst_factor = dst;
}

// The constant leaves enabled as it is.
void Blend::Loader::constant(float r, float g, float b, float a) { obj.constant = Color(r, g, b, a); }

}  // namespace Qel::GL
