#ifndef QEL_GL_GLSL_BASIC_TYPE_RULES_H
#define QEL_GL_GLSL_BASIC_TYPE_RULES_H

#include "gl/glsl/syntax.h"

namespace Qel::GL::SL::BasicTypeRules {

// The scalar type at the end of the base types of vectors, matrices and arrays; null
// when a base type is missing or not basic.
BasicTypeDeclaration *element_type(BasicTypeDeclaration *type);
// Whether a value of the first type converts implicitly to the second: signed to
// unsigned integers, integers to floats of at least their width, element by element
// between vectors or matrices of one shape.
bool converts(const BasicTypeDeclaration &from, const BasicTypeDeclaration &to);

}  // namespace Qel::GL::SL::BasicTypeRules

#endif
