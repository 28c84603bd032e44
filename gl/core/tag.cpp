/*
 * Renders a tag as text, both directly and into a lexical buffer.
 */
#include "gl/core/tag.h"

#include "strings/format.h"

namespace Qel::GL {

std::string to_text(Tag tag) { return format("Tag(%d)", tag.id); }

void operator<<(LexicalBuffer &buffer, Tag tag) { buffer.set_text(to_text(tag)); }

}  // namespace Qel::GL
