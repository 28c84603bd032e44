#ifndef QEL_GL_GLSL_MEMORY_REQUIREMENTS_CALCULATOR_H
#define QEL_GL_GLSL_MEMORY_REQUIREMENTS_CALCULATOR_H

#include <cstdint>

#include "gl/glsl/node_visitor.h"

namespace Qel::GL::SL {

// The size and alignment in bytes that a type or a variable declaration takes in buffer
// memory under a block's layout. Vectors of three align like four; a matrix is laid out
// as an array of its columns, or of its rows for a "row_major" declaration or one inside
// a "row_major" declaration that says no "column_major" itself, each vector
// rounded up to its alignment (a mat3 of floats takes 48 bytes); an array sized by an int
// literal takes its length times the element rounded up to its alignment; struct members
// follow each other at their alignment or at their explicit "offset", and a struct's size
// is rounded up to its alignment. With extended alignment (std140) arrays, matrices and
// structs align to a multiple of 16; without it (std430) they align like their elements.
// Visit one node with size 0, alignment 1 and offset -1; offset is then the explicit
// offset of a declaration.
class MemoryRequirementsCalculator : public NodeVisitor {
public:
  // Matrices are row-major where row_major_matrices is set and no declaration says otherwise.
  explicit MemoryRequirementsCalculator(bool extended_alignment = false, bool row_major_matrices = false)
      : extended(extended_alignment), row_major(row_major_matrices) {}

  std::uint32_t size = 0;
  std::uint32_t alignment = 1;
  std::int32_t offset = -1;

  void visit(BasicTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;

  // The distance between the columns of the matrix, or between its rows when row-major.
  std::uint32_t get_matrix_stride(BasicTypeDeclaration &matrix, bool row_major);

private:
  // Size and alignment of a vector of the element type.
  void visit_vector(BasicTypeDeclaration &element, std::uint32_t components);

  bool extended;
  // The declaration being visited is "row_major", itself or through one it is inside.
  bool row_major = false;
};

}  // namespace Qel::GL::SL

#endif
