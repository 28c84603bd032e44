/*
 * Answers questions about basic types by walking base_type links, each step going from a vector,
 * matrix, array or alias to the type it is built from.
 */
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

namespace {

const BasicTypeDeclaration *basic_base(const BasicTypeDeclaration &type) {
  return exact_cast<const BasicTypeDeclaration>(type.base_type);
}

}  // namespace

const BasicTypeDeclaration *get_element_type(const BasicTypeDeclaration &type) {
  const BasicTypeDeclaration *element = &type;
  // Example: mat3 steps to its column vec3, then to float, which ends the loop.
  while (element && (element->kind == BasicTypeDeclaration::VECTOR ||
                     element->kind == BasicTypeDeclaration::MATRIX ||
                     element->kind == BasicTypeDeclaration::ARRAY))
    element = basic_base(*element);
  return element;
}

BasicTypeDeclaration *get_element_type(BasicTypeDeclaration &type) {
  return const_cast<BasicTypeDeclaration *>(
      get_element_type(static_cast<const BasicTypeDeclaration &>(type)));
}

bool is_numeric_scalar(const BasicTypeDeclaration &type) {
  return type.kind == BasicTypeDeclaration::INT || type.kind == BasicTypeDeclaration::FLOAT;
}

bool is_vector_or_matrix(const BasicTypeDeclaration &type) {
  return type.kind == BasicTypeDeclaration::VECTOR || type.kind == BasicTypeDeclaration::MATRIX;
}

bool can_convert(const BasicTypeDeclaration &from_type, const BasicTypeDeclaration &to_type) {
  const BasicTypeDeclaration *from = &from_type;
  const BasicTypeDeclaration *to = &to_type;
  // Example: ivec3 to vec3 passes the shape check with size 3, steps to int and float, and
  // converts as float is at least as wide. A matrix's size holds both dimensions, so matrices must
  // match in rows and columns.
  while (from->kind != BasicTypeDeclaration::INT) {
    if (from->kind != to->kind || !is_vector_or_matrix(*from) || from->size != to->size)
      return false;
    from = basic_base(*from);
    to = basic_base(*to);
    if (!from || !to)
      return false;
  }
  if (to->kind == BasicTypeDeclaration::FLOAT)
    return to->size >= from->size;
  if (to->kind == BasicTypeDeclaration::INT)
    return from->sign && !to->sign && to->size >= from->size;
  return false;
}

bool holds_integers(const TypeDeclaration *type) {
  // Aliases, arrays and vectors are stepped through; a struct ends the loop and its members are
  // searched, so struct { float a; ivec2 b[2]; } holds integers through b.
  while (auto basic = exact_cast<const BasicTypeDeclaration>(type)) {
    if (basic->kind == BasicTypeDeclaration::INT)
      return true;
    type = basic->base_type;
  }
  if (auto strct = exact_cast<const StructDeclaration>(type))
    for (const RefPtr<Statement> &member : strct->members.body)
      if (auto variable = exact_cast<const VariableDeclaration>(member.get()))
        if (holds_integers(variable->type_declaration))
          return true;
  return false;
}

}  // namespace Qel::GL::SL
