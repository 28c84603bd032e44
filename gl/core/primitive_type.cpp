/*
 * Reads a primitive type from text by its exact upper-case name, looked up in one table through
 * read_enum.
 */
#include "gl/core/primitive_type.h"

#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

const EnumName primitive_names[] = {
    {"POINTS", POINTS},
    {"LINES", LINES},
    {"LINE_STRIP", LINE_STRIP},
    {"TRIANGLES", TRIANGLES},
    {"TRIANGLE_STRIP", TRIANGLE_STRIP},
    {"TRIANGLE_FAN", TRIANGLE_FAN},
    {"PATCHES", PATCHES},
};

}  // namespace

void operator>>(const LexicalBuffer &buffer, PrimitiveType &type) {
  type = static_cast<PrimitiveType>(read_enum(buffer, primitive_names, "PrimitiveType"));
}

}  // namespace Qel::GL
