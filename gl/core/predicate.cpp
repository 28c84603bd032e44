/*
 * Writes and reads the comparison predicates as their upper-case names through one shared table,
 * so output and input use the same spelling.
 */
#include "gl/core/predicate.h"

#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

const EnumName predicate_names[] = {
    {"NEVER", NEVER},     {"ALWAYS", ALWAYS},   {"LESS", LESS},     {"LEQUAL", LEQUAL},
    {"EQUAL", EQUAL},     {"GREATER", GREATER}, {"GEQUAL", GEQUAL}, {"NOTEQUAL", NOTEQUAL},
};

}  // namespace

void operator<<(LexicalBuffer &buffer, Predicate predicate) {
  write_enum(buffer, predicate, predicate_names, "Predicate");
}

void operator>>(const LexicalBuffer &buffer, Predicate &predicate) {
  predicate = static_cast<Predicate>(read_enum(buffer, predicate_names, "Predicate"));
}

}  // namespace Qel::GL
