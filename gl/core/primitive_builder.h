#ifndef QEL_GL_CORE_PRIMITIVE_BUILDER_H
#define QEL_GL_CORE_PRIMITIVE_BUILDER_H

#include "gl/core/primitive_type.h"
#include "gl/core/vertex_array_builder.h"

namespace Qel::GL {

// A vertex builder that groups what it writes into primitives: between begin and end every
// emitted vertex is an element of the open primitive, and existing vertices join it again
// by number through element. What a primitive becomes is the derived class's business.
class PrimitiveBuilder: public VertexBuilder {
public:
  explicit PrimitiveBuilder(VertexArray &array);

  // invalid_operation "PrimitiveBuilder::begin" while a primitive is open.
  void begin(PrimitiveType type);
  // invalid_operation "PrimitiveBuilder::end" without an open primitive.
  void end();
  // Added to the numbers given to element, not to emitted vertices. std::out_of_range
  // "PrimitiveBuilder::offset" beyond the vertex count.
  void offset(unsigned o);
  // Vertex offset + i into the open primitive. invalid_operation
  // "PrimitiveBuilder::element" without one, std::out_of_range "PrimitiveBuilder::element"
  // for no such vertex.
  void element(unsigned i);
  // invalid_operation "PrimitiveBuilder::get_type" without an open primitive.
  PrimitiveType get_type() const;

protected:
  void emit_vertex(const Value &position) override;

  virtual void begin_primitive(PrimitiveType type) = 0;
  virtual void end_primitive() = 0;
  virtual void add_element(unsigned index) = 0;

private:
  VertexArray &array;
  VertexArrayBuilder writer;
  PrimitiveType type = POINTS;
  bool open = false;
  unsigned base = 0;
};

}  // namespace Qel::GL

#endif
