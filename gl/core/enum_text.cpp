/*
 * Converts enumeration values to and from text by a linear search of a name table, where the first
 * matching entry wins.
 */
#include "gl/core/enum_text.h"

#include "strings/format.h"

namespace Qel::GL {

std::uint32_t read_enum(const LexicalBuffer &buffer, std::span<const EnumName> names, const char *type_name) {
  const std::string &text = buffer.get_text();
  for (const EnumName &entry : names)
    if (text == entry.name)
      return entry.value;
  throw_conversion_error(text, type_name);
}

void write_enum(LexicalBuffer &buffer, std::uint32_t value, std::span<const EnumName> names, const char *type_name) {
  for (const EnumName &entry : names)
    if (entry.value == value) {
      buffer.set_text(entry.name);
      return;
    }
  // A value without a name still writes, e.g. 7 of CullMode as "CullMode(0x7)", which read_enum
  // will not accept back.
  buffer.set_text(format("%s(%#x)", type_name, value));
}

void throw_conversion_error(const std::string &text, const char *type_name) {
  throw lexical_error(format("conversion of '%s' to %s", text, type_name));
}

}  // namespace Qel::GL
