#ifndef QEL_GL_GLSL_MEMORY_REQUIREMENTS_CALCULATOR_H
#define QEL_GL_GLSL_MEMORY_REQUIREMENTS_CALCULATOR_H

#include <cstdint>

#include "gl/glsl/node_visitor.h"

namespace Qel::GL::SL {

// The size and alignment in bytes that a type or a variable declaration takes in buffer
// memory. Vectors of three align like four; a matrix is laid out as an array of its
// columns, each rounded up to the column's alignment (a mat3 of floats takes 48 bytes);
// an array sized by an int literal takes its length times the element rounded up to its
// alignment; struct members follow each other at their alignment or at their explicit
// "offset". A type with extended alignment aligns to a multiple of 16. Visit one node with
// size 0, alignment 1 and offset -1; offset is then the explicit offset of a declaration.
class MemoryRequirementsCalculator : public NodeVisitor {
public:
  std::uint32_t size = 0;
  std::uint32_t alignment = 1;
  std::int32_t offset = -1;

  void visit(BasicTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
};

}  // namespace Qel::GL::SL

#endif
