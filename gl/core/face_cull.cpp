/*
 * Reads FaceWinding and CullMode only from the exact names in the two tables, through read_enum;
 * any other text throws the lexical_error from throw_conversion_error.
 */
#include "gl/core/face_cull.h"

#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

const EnumName winding_names[] = {
    {"NON_MANIFOLD", NON_MANIFOLD}, {"CLOCKWISE", CLOCKWISE}, {"COUNTERCLOCKWISE", COUNTERCLOCKWISE},
};

const EnumName cull_names[] = {{"NO_CULL", NO_CULL}, {"CULL_FRONT", CULL_FRONT}, {"CULL_BACK", CULL_BACK}};

}  // namespace

void operator>>(const LexicalBuffer &buffer, FaceWinding &winding) {
  winding = static_cast<FaceWinding>(read_enum(buffer, winding_names, "FaceWinding"));
}

void operator>>(const LexicalBuffer &buffer, CullMode &mode) {
  mode = static_cast<CullMode>(read_enum(buffer, cull_names, "CullMode"));
}

}  // namespace Qel::GL
