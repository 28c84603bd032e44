/*
 * Turns emitted vertices into primitive elements. begin and end bracket a primitive for the
 * derived class. emit_vertex copies the current attribute values into the array writer and, inside
 * a primitive, adds the new vertex's index.
 */
#include "gl/core/primitive_builder.h"

#include <stdexcept>
#include "gl/except.h"

namespace Qel::GL {

PrimitiveBuilder::PrimitiveBuilder(VertexArray &a):
  array(a),
  writer(a)
{ }

void PrimitiveBuilder::begin(PrimitiveType t) {
  if (open)
    throw invalid_operation("PrimitiveBuilder::begin");
  type = t;
  // Open only once the derived class took it.
  begin_primitive(t);
  open = true;
}

void PrimitiveBuilder::end() {
  if (!open)
    throw invalid_operation("PrimitiveBuilder::end");
  // Closed before end_primitive, so a throwing derived class still leaves no primitive open.
  open = false;
  end_primitive();
}

void PrimitiveBuilder::offset(unsigned o) {
  if (o > array.size())
    throw std::out_of_range("PrimitiveBuilder::offset");
  base = o;
}

void PrimitiveBuilder::element(unsigned i) {
  if (!open)
    throw invalid_operation("PrimitiveBuilder::element");
  // Summed in 64 bits so that a large i cannot wrap past the check.
  if (std::uint64_t{base} + i >= array.size())
    throw std::out_of_range("PrimitiveBuilder::element");
  add_element(base + i);
}

PrimitiveType PrimitiveBuilder::get_type() const {
  if (!open)
    throw invalid_operation("PrimitiveBuilder::get_type");
  return type;
}

void PrimitiveBuilder::emit_vertex(const Value &position) {
  std::vector<Value> &to = writer.values;
  for (VertexAttribute a: array.get_format()) {
    unsigned semantic = get_attribute_semantic(a);
    // Semantic 0 is never copied. Slots missing below a semantic are filled with zeros.
    if (semantic && semantic < values.size()) {
      if (semantic >= to.size())
        to.resize(semantic + 1, Value{0, 0, 0, 0});
      to[semantic] = values[semantic];
    }
  }
  writer.emit_vertex(position);
  // The writer has just appended the vertex, so it is the array's last.
  if (open)
    add_element(array.size() - 1);
}

}  // namespace Qel::GL
