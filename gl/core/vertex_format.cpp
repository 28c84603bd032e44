#include "gl/core/vertex_format.h"

#include "gl/core/enum_text.h"
#include "gl/except.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Qel::GL {

namespace {

const unsigned texcoord_semantic = 6;
const unsigned generic_semantic = 10;
const unsigned raw_semantic = 63;

bool is_attribute_type(DataType t) {
  switch (t) {
  case UNSIGNED_BYTE:
  case BYTE:
  case UNSIGNED_SHORT:
  case SHORT:
  case UNSIGNED_INT:
  case INT:
  case HALF_FLOAT:
  case FLOAT: return true;
  default: return false;
  }
}

struct SemanticName {
  const char *name;
  unsigned code;  // at the smallest count
  unsigned min_count;
  unsigned max_count;
};

// In the order they are tried.
const SemanticName semantic_names[] = {
    {"VERTEX", VERTEX2, 2, 4},   {"COLOR", COLOR3, 3, 4},       {"NORMAL", NORMAL3, 3, 3},
    {"TANGENT", TANGENT3, 3, 3}, {"GROUP", GROUP1, 1, 4},       {"WEIGHT", WEIGHT1, 1, 4},
    {"TEXCOORD", TEXCOORD1, 1, 4}, {"GENERIC", GENERIC1, 1, 4}, {"PADDING", PADDING1, 1, 4},
};

struct TypeWord {
  const char *word;
  DataType type;
};

// In the order they are tried: a leading part of a word selects the first that has it.
const TypeWord type_words[] = {
    {"UBYTE", UNSIGNED_BYTE}, {"BYTE", BYTE}, {"USHORT", UNSIGNED_SHORT}, {"SHORT", SHORT},
    {"UINT", UNSIGNED_INT},   {"INT", INT},   {"FLOAT", FLOAT},
};

// The type word that `word` agrees with over their common length, or null when none does
// or the word runs on past the one it agrees with.
const TypeWord *find_type_word(const std::string &text, std::size_t begin, std::size_t end) {
  const std::size_t length = end - begin;
  for (const TypeWord &t : type_words) {
    const std::size_t common = std::min(length, std::strlen(t.word));
    if (text.compare(begin, common, t.word, common) == 0)
      return length > common ? nullptr : &t;
  }
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts after the count: "_" and an index or a type word, each applied in turn. False
// for text of another shape; the make_ functions throw for values they refuse.
bool apply_parts(const std::string &text, std::size_t pos, VertexAttribute &a) {
  while (pos < text.size()) {
    if (text[pos] != '_')
      return false;
    const std::size_t begin = ++pos;
    while (pos < text.size() && text[pos] != '_')
      ++pos;
    if (pos == begin)
      return false;
    if (is_digit(text[begin])) {
      unsigned index = 0;
      for (std::size_t i = begin; i < pos; ++i) {
        if (!is_digit(text[i]))
          return false;
        // Anything this large is out of range already; stop before it overflows.
        if (index < 1000)
          index = index * 10 + (text[i] - '0');
      }
      a = make_indexed_attribute(a, index);
    } else {
      const TypeWord *t = find_type_word(text, begin, pos);
      if (!t)
        return false;
      a = make_typed_attribute(a, t->type);
    }
  }
  return true;
}

// The attribute the text gives under one semantic name, or false when the name does not apply.
bool parse_with_name(const std::string &text, const SemanticName &s, VertexAttribute &a) {
  const std::size_t name_length = std::strlen(s.name);
  if (text.compare(0, name_length, s.name) != 0)
    return false;
  std::size_t pos = name_length;
  unsigned code = s.code;
  if (text.compare(pos, 2, "_I") == 0) {
    code |= 8;
    pos += 2;
  }
  if (pos >= text.size() || !is_digit(text[pos]))
    return false;
  const unsigned components = text[pos++] - '0';
  if (components < s.min_count || components > s.max_count)
    return false;
  a = static_cast<VertexAttribute>(code + components - s.min_count);
  if (!apply_parts(text, pos, a))
    return false;
  // The name's default type may be a float one, which GL cannot pass as integers.
  return !is_integer_attribute(a) || !(get_component_type(a) & 0x200);
}

}  // namespace

VertexAttribute make_typed_attribute(VertexAttribute a, DataType t) {
  if (!is_attribute_type(t) || (is_integer_attribute(a) && (t & 0x200)))
    throw std::invalid_argument("make_typed_attribute");
  return static_cast<VertexAttribute>((a & ~0x1F0) | (t & 0x0F) << 4 | (t & 0x300) >> 1);
}

VertexAttribute make_indexed_attribute(VertexAttribute a, unsigned i) {
  const unsigned semantic = get_attribute_semantic(a);
  unsigned indexed;
  if (semantic == texcoord_semantic) {
    if (i > 3)
      throw std::out_of_range("make_indexed_attribute");
    indexed = semantic + i;
  } else if (semantic == generic_semantic) {
    if (i > PADDING_SEMANTIC - generic_semantic)
      throw std::out_of_range("make_indexed_attribute");
    indexed = semantic + i;
  } else if (semantic == raw_semantic) {
    if (i > PADDING_SEMANTIC)
      throw std::out_of_range("make_indexed_attribute");
    indexed = i;
  } else {
    throw std::invalid_argument("make_indexed_attribute");
  }
  return static_cast<VertexAttribute>((a & 0x3FF) | indexed << 10);
}

void operator>>(const LexicalBuffer &buffer, VertexAttribute &attribute) {
  const std::string &text = buffer.get_text();
  try {
    for (const SemanticName &s : semantic_names) {
      VertexAttribute a;
      if (parse_with_name(text, s, a)) {
        attribute = a;
        return;
      }
    }
  } catch (const std::logic_error &) {
    // A type or index the attribute refuses: the text as a whole is what is wrong.
  }
  throw_conversion_error(text, "VertexAttribute");
}

VertexFormat::VertexFormat(VertexAttribute a) : count(1) { attributes[0] = a; }

VertexFormat VertexFormat::operator,(VertexAttribute a) const {
  if (count >= max_attributes)
    throw invalid_operation("VertexFormat::operator,");
  VertexFormat result = *this;
  result.attributes[result.count++] = a;
  return result;
}

VertexFormat VertexFormat::operator,(DataType t) const {
  VertexFormat result = *this;
  VertexAttribute &a = result.last_attribute();
  a = make_typed_attribute(a, t);
  return result;
}

VertexFormat VertexFormat::operator,(unsigned i) const {
  VertexFormat result = *this;
  VertexAttribute &a = result.last_attribute();
  a = make_indexed_attribute(a, i);
  return result;
}

bool VertexFormat::operator==(const VertexFormat &other) const {
  return count == other.count && std::equal(begin(), end(), other.begin());
}

unsigned VertexFormat::stride() const {
  unsigned bytes = 0;
  for (VertexAttribute a : *this)
    bytes += get_attribute_size(a);
  return bytes;
}

int VertexFormat::offset(VertexAttribute a) const {
  unsigned bytes = 0;
  for (VertexAttribute held : *this) {
    if (get_attribute_semantic(held) == get_attribute_semantic(a)) {
      // Component size, sign and float flags must agree; the integer flag need not.
      if ((held & 0x1F0) != (a & 0x1F0) || get_component_count(held) < get_component_count(a))
        return -1;
      return bytes;
    }
    bytes += get_attribute_size(held);
  }
  return -1;
}

VertexAttribute &VertexFormat::last_attribute() {
  if (!count)
    throw invalid_operation("VertexFormat::operator,");
  return attributes[count - 1];
}

}  // namespace Qel::GL
