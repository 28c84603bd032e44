#ifndef QEL_GL_GLSL_TYPE_QUERIES_H
#define QEL_GL_GLSL_TYPE_QUERIES_H

#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// Questions about basic types that the resolvers and passes share.

// The scalar type at the bottom of vectors, matrices and arrays (a matrix's element is
// its column vector's element); null when a base type on the way is missing or is not a
// basic type.
const BasicTypeDeclaration *get_element_type(const BasicTypeDeclaration &type);
BasicTypeDeclaration *get_element_type(BasicTypeDeclaration &type);

// Whether a value of the type holds integers, which stages pass on without interpolation.
bool holds_integers(const TypeDeclaration *type);

// INT or FLOAT.
bool is_numeric_scalar(const BasicTypeDeclaration &type);
// VECTOR or MATRIX.
bool is_vector_or_matrix(const BasicTypeDeclaration &type);

// Whether a value of type from converts implicitly to type to: a signed integer to an
// unsigned one and an integer to a float, each of at least its width, element by element
// for vectors and matrices of one shape. A type never converts to itself, and a float
// never converts.
bool can_convert(const BasicTypeDeclaration &from, const BasicTypeDeclaration &to);

}  // namespace Qel::GL::SL

#endif
