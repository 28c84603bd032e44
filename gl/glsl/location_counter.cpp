/*
 * Walks a declaration's type to count its interface locations. Basic and image types set count, a
 * struct sums its members' counts, and the declaration multiplies by a literal array length unless
 * the array is per vertex. count_interface_locations runs this with a fresh counter for each
 * declaration.
 */
#include "gl/glsl/location_counter.h"

#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

void LocationCounter::visit(BasicTypeDeclaration &type) {
  switch (type.kind) {
  case BasicTypeDeclaration::MATRIX:
    // One location per column, whatever the column's length.
    count = type.size & 0xFFFF;
    break;
  case BasicTypeDeclaration::ARRAY:
  case BasicTypeDeclaration::ALIAS:
    // The element's count; the declaration multiplies by the length.
    count = 1;
    if (type.base_type)
      type.base_type->visit(*this);
    break;
  default:
    count = 1;
  }
}

void LocationCounter::visit(ImageTypeDeclaration &) {
  count = 1;
}

void LocationCounter::visit(StructDeclaration &strct) {
  std::uint32_t total = 0;
  for (RefPtr<Statement> &member : strct.members.body) {
    // Reset for each member, so a statement that sets nothing counts 1 instead of the previous
    // member's count.
    count = 1;
    member->visit(*this);
    total += count;
  }
  count = total;
}

void LocationCounter::visit(VariableDeclaration &variable) {
  count = 1;
  if (variable.type_declaration)
    variable.type_declaration->visit(*this);
  // A per-vertex array ignores its own length: a vec4[3] per-vertex input takes 1 location, an
  // ordinary one takes 3.
  if (variable.array && !per_vertex) {
    auto *length = exact_cast<const Literal>(variable.array_size.get());
    if (length && length->value.check_type<std::int32_t>())
      count *= length->value.value<std::int32_t>();
  }
}

bool is_per_vertex_array(const VariableDeclaration &variable, Stage::Type stage) {
  // A patch array is not per vertex, so its length counts.
  if (!variable.array || variable.sampling == "patch")
    return false;
  switch (stage) {
  case Stage::TESS_CONTROL:
    return variable.interface == "in" || variable.interface == "out";
  case Stage::TESS_EVAL:
  case Stage::GEOMETRY:
    return variable.interface == "in";
  default:
    return false;
  }
}

std::uint32_t count_interface_locations(VariableDeclaration &variable, Stage::Type stage) {
  LocationCounter counter;
  counter.per_vertex = is_per_vertex_array(variable, stage);
  variable.visit(counter);
  return counter.count;
}

}  // namespace Qel::GL::SL
