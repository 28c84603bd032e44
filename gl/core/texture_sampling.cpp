/*
 * Parses texture filter and wrap mode names from data-file text into their enums through name
 * tables.
 */
#include "gl/core/texture_sampling.h"

#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

// The spellings match the enum members.
const EnumName filter_names[] = {
    {"NEAREST", NEAREST},
    {"LINEAR", LINEAR},
    {"NEAREST_MIPMAP_NEAREST", NEAREST_MIPMAP_NEAREST},
    {"NEAREST_MIPMAP_LINEAR", NEAREST_MIPMAP_LINEAR},
    {"LINEAR_MIPMAP_NEAREST", LINEAR_MIPMAP_NEAREST},
    {"LINEAR_MIPMAP_LINEAR", LINEAR_MIPMAP_LINEAR},
};

const EnumName wrap_names[] = {
    {"REPEAT", REPEAT}, {"CLAMP_TO_EDGE", CLAMP_TO_EDGE}, {"CLAMP_TO_BORDER", CLAMP_TO_BORDER},
    {"MIRRORED_REPEAT", MIRRORED_REPEAT},
};

}  // namespace

// read_enum returns the value matched by name, cast back to the enum.
void operator>>(const LexicalBuffer &buffer, TextureFilter &filter) {
  filter = static_cast<TextureFilter>(read_enum(buffer, filter_names, "TextureFilter"));
}

void operator>>(const LexicalBuffer &buffer, TextureWrap &wrap) {
  wrap = static_cast<TextureWrap>(read_enum(buffer, wrap_names, "TextureWrap"));
}

}  // namespace Qel::GL
