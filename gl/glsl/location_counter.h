#ifndef QEL_GL_GLSL_LOCATION_COUNTER_H
#define QEL_GL_GLSL_LOCATION_COUNTER_H

#include <cstdint>

#include "gl/glsl/module.h"
#include "gl/glsl/node_visitor.h"

namespace Qel::GL::SL {

// Counts the interface locations that a variable declaration or a type occupies: one per
// scalar, vector, image or matrix column, the sum of the members for a struct, and the
// element's count times the length for an array sized by an int literal (other sizes
// count one element). Visit one declaration or type with count 0 and read count.
class LocationCounter : public NodeVisitor {
public:
  std::uint32_t count = 0;
  // The declaration's own array dimension counts vertices, not locations.
  bool per_vertex = false;

  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
};

// Whether an interface declaration of a stage of this type is an array with one element per
// vertex (the inputs of tessellation and geometry stages, the tessellation control outputs),
// whose elements share their locations.
bool is_per_vertex_array(const VariableDeclaration &variable, Stage::Type stage);

// The locations an interface declaration of a stage of this type takes.
std::uint32_t count_interface_locations(VariableDeclaration &variable, Stage::Type stage);

}  // namespace Qel::GL::SL

#endif
