/*
 * Computes size and alignment by visiting: each visit sets size and alignment for its node. A
 * struct visit resets size, alignment and offset before each member and then folds the members'
 * results together. A variable visit leaves the member's explicit offset in offset and carries the
 * row_major state down into nested struct members, restoring it afterwards.
 */
#include "gl/glsl/memory_requirements_calculator.h"

#include <algorithm>

#include "gl/glsl/syntax.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

namespace {

// A broken type of width 0 has alignment 0 and does not move anything.
std::uint32_t round_up(std::uint32_t value, std::uint32_t alignment) {
  // Example: round_up(20, 16) is 32.
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

}  // namespace

void MemoryRequirementsCalculator::visit_vector(BasicTypeDeclaration &element, std::uint32_t components) {
  element.visit(*this);
  size *= components;
  // Example: a vec3 of floats is 12 bytes with an alignment of 16.
  alignment *= (components == 3 ? 4 : components);
}

std::uint32_t MemoryRequirementsCalculator::get_matrix_stride(BasicTypeDeclaration &matrix, bool by_rows) {
  BasicTypeDeclaration *element = get_element_type(matrix);
  if (!element)
    return 0;
  size = 0;
  alignment = 1;
  // A row holds one component of each column.
  visit_vector(*element, by_rows ? matrix.size & 0xFFFF : matrix.size >> 16);
  if (extended)
    alignment = round_up(alignment, 16);
  return round_up(size, alignment);
}

void MemoryRequirementsCalculator::visit(BasicTypeDeclaration &type) {
  switch (type.kind) {
  case BasicTypeDeclaration::BOOL:
    size = alignment = 1;
    break;
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    // The size is in bits: a 32-bit int or float gives 4 bytes.
    size = alignment = type.size / 8;
    break;
  case BasicTypeDeclaration::VECTOR:
    if (auto *element = exact_cast<BasicTypeDeclaration>(type.base_type))
      visit_vector(*element, type.size);
    break;
  case BasicTypeDeclaration::MATRIX: {
    std::uint32_t stride = get_matrix_stride(type, row_major);
    // The stride times the column count, or the row count when row-major: a mat3 of floats takes
    // 16 × 3 = 48.
    size = stride * (row_major ? type.size >> 16 : type.size & 0xFFFF);
    break;
  }
  case BasicTypeDeclaration::ARRAY:
    if (type.base_type)
      type.base_type->visit(*this);
    // Only the element alignment is set here; the declaration multiplies in the length.
    if (extended)
      alignment = round_up(alignment, 16);
    break;
  case BasicTypeDeclaration::VOID:
  case BasicTypeDeclaration::ALIAS:
    break;
  }
}

void MemoryRequirementsCalculator::visit(StructDeclaration &strct) {
  std::uint32_t running = 0;
  std::uint32_t largest = 1;
  for (RefPtr<Statement> &member : strct.members.body) {
    size = 0;
    alignment = 1;
    offset = -1;
    member->visit(*this);
    // An explicit offset is rounded up to the alignment too. Example: with running at 4, a vec4
    // member with no offset starts at 16, and running becomes 32.
    std::uint32_t start = round_up(offset >= 0 ? offset : running, alignment);
    running = start + size;
    largest = std::max(largest, alignment);
  }
  alignment = extended ? round_up(largest, 16) : largest;
  size = round_up(running, alignment);
}

void MemoryRequirementsCalculator::visit(VariableDeclaration &variable) {
  std::int32_t explicit_offset = get_layout_value(variable.layout.get(), "offset", -1);
  bool outer_row_major = row_major;
  const Layout *layout = variable.layout.get();
  row_major = has_layout_qualifier(layout, "row_major") || (row_major && !has_layout_qualifier(layout, "column_major"));
  if (variable.type_declaration)
    variable.type_declaration->visit(*this);
  // Restored so the next member starts from the enclosing declaration's state.
  row_major = outer_row_major;
  // A struct type's members have set offset on their own.
  offset = explicit_offset;
  if (variable.array) {
    auto *length = exact_cast<const Literal>(variable.array_size.get());
    if (length && length->value.check_type<std::int32_t>())
      size = length->value.value<std::int32_t>() * round_up(size, alignment);
  }
}

}  // namespace Qel::GL::SL
