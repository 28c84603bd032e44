#include "gl/glsl/memory_requirements_calculator.h"

#include <algorithm>

#include "gl/glsl/syntax.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// A broken type of width 0 has alignment 0 and does not move anything.
std::uint32_t round_up(std::uint32_t value, std::uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

}  // namespace

void MemoryRequirementsCalculator::visit(BasicTypeDeclaration &type) {
  switch (type.kind) {
  case BasicTypeDeclaration::BOOL:
    size = alignment = 1;
    break;
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    size = alignment = type.size / 8;
    break;
  case BasicTypeDeclaration::VECTOR:
    if (type.base_type)
      type.base_type->visit(*this);
    size *= type.size;
    alignment *= (type.size == 3 ? 4 : type.size);
    break;
  case BasicTypeDeclaration::MATRIX:
    if (type.base_type)
      type.base_type->visit(*this);
    size = round_up(size, alignment) * (type.size & 0xFFFF);
    break;
  case BasicTypeDeclaration::ARRAY:
    if (type.base_type)
      type.base_type->visit(*this);
    break;
  case BasicTypeDeclaration::VOID:
  case BasicTypeDeclaration::ALIAS:
    break;
  }
  if (type.extended_alignment)
    alignment = round_up(alignment, 16);
}

void MemoryRequirementsCalculator::visit(StructDeclaration &strct) {
  std::uint32_t running = 0;
  std::uint32_t largest = 1;
  for (RefPtr<Statement> &member : strct.members.body) {
    size = 0;
    alignment = 1;
    offset = -1;
    member->visit(*this);
    std::uint32_t start = round_up(offset >= 0 ? offset : running, alignment);
    running = start + size;
    largest = std::max(largest, alignment);
  }
  alignment = strct.extended_alignment ? round_up(largest, 16) : largest;
  size = round_up(running, alignment);
}

void MemoryRequirementsCalculator::visit(VariableDeclaration &variable) {
  std::int32_t explicit_offset = get_layout_value(variable.layout.get(), "offset", -1);
  if (variable.type_declaration)
    variable.type_declaration->visit(*this);
  // A struct type's members have set offset on their own.
  offset = explicit_offset;
  if (variable.array) {
    auto *length = dynamic_cast<const Literal *>(variable.array_size.get());
    if (length && length->value.check_type<std::int32_t>())
      size = length->value.value<std::int32_t>() * round_up(size, alignment);
  }
}

}  // namespace Qel::GL::SL
