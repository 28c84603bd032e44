#ifndef QEL_GL_CORE_ENUM_TEXT_H
#define QEL_GL_CORE_ENUM_TEXT_H

#include "strings/lexical.h"

#include <cstdint>
#include <span>
#include <string>

namespace Qel::GL {

// The text forms of the renderer's enumerations: each type keeps a table of its named
// values, written and read by exact, case-sensitive name.
struct EnumName {
  const char *name;
  std::uint32_t value;
};

// The value whose name is the buffer's whole text.
std::uint32_t read_enum(const LexicalBuffer &buffer, std::span<const EnumName> names, const char *type_name);
// The value's name, or "<type_name>(0x..)" for a value without one.
void write_enum(LexicalBuffer &buffer, std::uint32_t value, std::span<const EnumName> names, const char *type_name);
// lexical_error "conversion of '<text>' to <type_name>".
[[noreturn]] void throw_conversion_error(const std::string &text, const char *type_name);

}  // namespace Qel::GL

#endif
