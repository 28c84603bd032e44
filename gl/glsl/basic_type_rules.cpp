/*
 * Two independent helpers follow the base_type chain of basic type declarations: element_type
 * strips vector, matrix and array layers, and converts decides whether one type implicitly
 * converts to another.
 */
#include "gl/glsl/basic_type_rules.h"

namespace Qel::GL::SL::BasicTypeRules {

BasicTypeDeclaration *element_type(BasicTypeDeclaration *type) {
  while (type && (type->kind == BasicTypeDeclaration::VECTOR || type->kind == BasicTypeDeclaration::MATRIX ||
                  type->kind == BasicTypeDeclaration::ARRAY))
    type = dynamic_cast<BasicTypeDeclaration *>(type->base_type);
  return type;
}

bool converts(const BasicTypeDeclaration &from_type, const BasicTypeDeclaration &to_type) {
  const BasicTypeDeclaration *from = &from_type;
  const BasicTypeDeclaration *to = &to_type;
  // Peels vector and matrix layers from both types in step until the source reaches int. A
  // mismatched kind or size, an array, or any other non-int source rejects. For example, ivec3 to
  // vec3 passes one vector layer of size 3 and ends at int and float.
  while (from->kind != BasicTypeDeclaration::INT) {
    if (from->kind != to->kind || from->size != to->size ||
        (from->kind != BasicTypeDeclaration::VECTOR && from->kind != BasicTypeDeclaration::MATRIX))
      return false;
    from = dynamic_cast<const BasicTypeDeclaration *>(from->base_type);
    to = dynamic_cast<const BasicTypeDeclaration *>(to->base_type);
    if (!from || !to)
      return false;
  }
  // Float accepts an int of no greater size; float to float already failed in the loop.
  if (to->kind == BasicTypeDeclaration::FLOAT)
    return to->size >= from->size;
  if (to->kind == BasicTypeDeclaration::INT)
    return from->sign && !to->sign && to->size >= from->size;
  return false;
}

}  // namespace Qel::GL::SL::BasicTypeRules
