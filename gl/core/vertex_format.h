#ifndef QEL_GL_CORE_VERTEX_FORMAT_H
#define QEL_GL_CORE_VERTEX_FORMAT_H

#include "gl/core/data_type.h"
#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// One attribute of a vertex in 16 bits:
//   bits 0-2    component count
//   bit 3       integer: the shader receives the components as integers, unconverted
//   bits 4-6    bytes per component: 1, 2 or 4
//   bit 7       signed
//   bit 8       floating point
//   bits 10-15  semantic, which is also the shader input location
// Semantics: 0 VERTEX, 1 COLOR, 2 NORMAL, 3 TANGENT, 4 GROUP, 5 WEIGHT, 6-9 TEXCOORD 0-3,
// 10-61 GENERIC 0-51, 62 PADDING (room in the vertex, never bound), 63 a raw placeholder that
// make_indexed_attribute moves to any location. The constants are float attributes (GROUP:
// integer ints, PADDING: unsigned bytes) by component count; data files name them in text
// such as "VERTEX3", "COLOR4_UBYTE", "TEXCOORD2_1", "GENERIC_I4_INT".
enum VertexAttribute : std::uint16_t {
  VERTEX2 = 0x01C2,
  VERTEX3 = 0x01C3,
  VERTEX4 = 0x01C4,
  COLOR3 = 0x05C3,
  COLOR4 = 0x05C4,
  NORMAL3 = 0x09C3,
  TANGENT3 = 0x0DC3,
  GROUP1 = 0x10C9,
  GROUP2 = 0x10CA,
  GROUP3 = 0x10CB,
  GROUP4 = 0x10CC,
  WEIGHT1 = 0x15C1,
  WEIGHT2 = 0x15C2,
  WEIGHT3 = 0x15C3,
  WEIGHT4 = 0x15C4,
  TEXCOORD1 = 0x19C1,
  TEXCOORD2 = 0x19C2,
  TEXCOORD3 = 0x19C3,
  TEXCOORD4 = 0x19C4,
  GENERIC1 = 0x29C1,
  GENERIC2 = 0x29C2,
  GENERIC3 = 0x29C3,
  GENERIC4 = 0x29C4,
  PADDING1 = 0xF811,
  PADDING2 = 0xF812,
  PADDING3 = 0xF813,
  PADDING4 = 0xF814,
  RAW_ATTRIBUTE4 = 0xFDC4,
};

inline constexpr unsigned PADDING_SEMANTIC = 62;

inline unsigned get_attribute_semantic(VertexAttribute a) { return a >> 10; }
inline unsigned get_component_count(VertexAttribute a) { return a & 7; }
inline bool is_integer_attribute(VertexAttribute a) { return a & 8; }
// UNSIGNED_BYTE, BYTE, UNSIGNED_SHORT, SHORT, UNSIGNED_INT, INT, HALF_FLOAT or FLOAT.
inline DataType get_component_type(VertexAttribute a) {
  return static_cast<DataType>(((a >> 4) & 7) | (a & 0x180) << 1);
}
// Bytes of the attribute in a vertex.
inline unsigned get_attribute_size(VertexAttribute a) { return (a & 7) * ((a >> 4) & 7); }

// a with the component type t. std::invalid_argument "make_typed_attribute" for a t other
// than the eight scalar types above (vectors, matrices, images, samplers, DOUBLE, BOOL), and
// for a floating-point t on an integer attribute.
VertexAttribute make_typed_attribute(VertexAttribute a, DataType t);
// a moved to semantic TEXCOORD + i (i up to 3), GENERIC + i (up to 62 in all) or, for the raw
// placeholder, i (up to 62); std::out_of_range "make_indexed_attribute" beyond that and
// std::invalid_argument "make_indexed_attribute" for any other semantic.
VertexAttribute make_indexed_attribute(VertexAttribute a, unsigned i);

// The text form: a semantic name, "_I" for integers, the count, then "_" and a type word
// (UBYTE BYTE USHORT SHORT UINT INT FLOAT, or a leading part of one) or an index, in any
// number. lexical_error "conversion of '<text>' to VertexAttribute" otherwise.
void operator>>(const LexicalBuffer &buffer, VertexAttribute &attribute);

// The attributes of one vertex, in order and without gaps, written as a comma list:
//   (VertexFormat(VERTEX3), COLOR4, UNSIGNED_BYTE, TEXCOORD2, 1)
// An empty format means that none has been set.
class VertexFormat {
public:
  static constexpr unsigned max_attributes = 15;

  VertexFormat() = default;
  VertexFormat(VertexAttribute a);

  // Copies with a appended, the last attribute retyped, or the last attribute indexed.
  // Qel::GL::invalid_operation "VertexFormat::operator," when fifteen are there already, or
  // when there is no last attribute.
  VertexFormat operator,(VertexAttribute a) const;
  VertexFormat operator,(DataType t) const;
  VertexFormat operator,(unsigned i) const;

  // Equal counts and equal attributes in use.
  bool operator==(const VertexFormat &other) const;

  // Bytes of one vertex.
  unsigned stride() const;
  // Where a's semantic lies in the vertex, or -1 when it is absent, of another component
  // type, or has fewer components than a.
  int offset(VertexAttribute a) const;

  unsigned size() const { return count; }
  bool empty() const { return count == 0; }
  const VertexAttribute *begin() const { return attributes; }
  const VertexAttribute *end() const { return attributes + count; }

private:
  VertexAttribute &last_attribute();

  std::uint8_t count = 0;
  VertexAttribute attributes[max_attributes] = {};
};

}  // namespace Qel::GL

#endif
