#ifndef QEL_GL_CORE_VERTEX_ARRAY_BUILDER_H
#define QEL_GL_CORE_VERTEX_ARRAY_BUILDER_H

#include <cstdint>
#include <vector>
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_builder.h"

namespace Qel::GL {

// A vertex builder that appends to a vertex array, converting the current values into
// the array's format: floats are copied; integer attributes take the value truncated
// toward zero (NaN as 0), in their width; normalized integers take the value clamped to
// 0..1 or -1..1 times the type's largest value, rounded half away from zero. Half floats,
// padding and semantics never given a value stay zero.
class VertexArrayBuilder: public VertexBuilder {
public:
  explicit VertexArrayBuilder(VertexArray &array): array(array) { }

protected:
  // invalid_operation "VertexArray::append" when the array has no format.
  void emit_vertex(const Value &position) override;

private:
  // Writes for it, from values it copies in.
  friend class PrimitiveBuilder;

  // One attribute that is written: where, from which semantic, and how.
  struct Step {
    std::uint16_t offset;
    std::uint8_t semantic;
    std::uint8_t count;
    DataType type;
    bool integer;
  };

  void make_plan();

  VertexArray &array;
  // The array's format read once: a format never changes once set.
  std::vector<Step> plan;
};

}  // namespace Qel::GL

#endif
