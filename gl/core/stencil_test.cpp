#include "gl/core/stencil_test.h"

#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

const EnumName stencil_op_names[] = {
    {"KEEP", KEEP},           {"SET_ZERO", SET_ZERO}, {"REPLACE", REPLACE},     {"INCR_CLAMP", INCR_CLAMP},
    {"DECR_CLAMP", DECR_CLAMP}, {"INVERT", INVERT},   {"INCR_WRAP", INCR_WRAP}, {"DECR_WRAP", DECR_WRAP},
};

}  // namespace

void operator<<(LexicalBuffer &buffer, StencilOp op) { write_enum(buffer, op, stencil_op_names, "StencilOp"); }

void operator>>(const LexicalBuffer &buffer, StencilOp &op) {
  op = static_cast<StencilOp>(read_enum(buffer, stencil_op_names, "StencilOp"));
}

}  // namespace Qel::GL
