/*
 * Typed setters for a store's uniforms, each naming the data type and element count and passing a
 * pointer to its values to the generic uniform(tag, type, count, values). Scalar and vector forms
 * pack their arguments into a local array and pass a count of 1. Pointer forms read as many
 * components as their type has. Array forms pass n, so n times the components are read. Matrix
 * forms read the product of the type's two dimensions per element.
 */
#include "gl/materials/program_data.h"

// The typed setters: each names its element type and hands its values to the generic one.

namespace Qel::GL {

// A single int is passed by its address with a count of 1, and one INT is read from it.
void ProgramData::uniform(Tag tag, int value) {
  uniform(tag, INT, 1, &value);
}

// Unsigned values keep their own UNSIGNED_INT type; apply converts them when a program's member
// type differs.
void ProgramData::uniform(Tag tag, unsigned value) {
  uniform(tag, UNSIGNED_INT, 1, &value);
}

void ProgramData::uniform(Tag tag, float value) {
  uniform(tag, FLOAT, 1, &value);
}

// The two components go out as one INT_VEC2 element, not as an array of two INT elements.
void ProgramData::uniform(Tag tag, int x, int y) {
  const int v[] = {x, y};
  uniform(tag, INT_VEC2, 1, v);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y) {
  const unsigned v[] = {x, y};
  uniform(tag, UNSIGNED_INT_VEC2, 1, v);
}

// Example: (0.5, 2) goes out as a single FLOAT_VEC2 element, read as two floats.
void ProgramData::uniform(Tag tag, float x, float y) {
  const float v[] = {x, y};
  uniform(tag, FLOAT_VEC2, 1, v);
}

void ProgramData::uniform(Tag tag, int x, int y, int z) {
  const int v[] = {x, y, z};
  uniform(tag, INT_VEC3, 1, v);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z) {
  const unsigned v[] = {x, y, z};
  uniform(tag, UNSIGNED_INT_VEC3, 1, v);
}

void ProgramData::uniform(Tag tag, float x, float y, float z) {
  const float v[] = {x, y, z};
  uniform(tag, FLOAT_VEC3, 1, v);
}

void ProgramData::uniform(Tag tag, int x, int y, int z, int w) {
  const int v[] = {x, y, z, w};
  uniform(tag, INT_VEC4, 1, v);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z, unsigned w) {
  const unsigned v[] = {x, y, z, w};
  uniform(tag, UNSIGNED_INT_VEC4, 1, v);
}

void ProgramData::uniform(Tag tag, float x, float y, float z, float w) {
  const float v[] = {x, y, z, w};
  uniform(tag, FLOAT_VEC4, 1, v);
}

// A color goes out as the four floats r, g, b and a, stored as one FLOAT_VEC4.
void ProgramData::uniform(Tag tag, const Color &c) { uniform(tag, c.r, c.g, c.b, c.a); }

// The matrix's data pointer supplies the 16 floats of one FLOAT_MAT4.
void ProgramData::uniform(Tag tag, const Matrix &m) { uniform(tag, FLOAT_MAT4, 1, m.data()); }

// Reads two ints from v; the caller's array must hold at least that many.
void ProgramData::uniform2(Tag tag, const int *v) { uniform(tag, INT_VEC2, 1, v); }

void ProgramData::uniform2(Tag tag, const unsigned *v) { uniform(tag, UNSIGNED_INT_VEC2, 1, v); }

void ProgramData::uniform2(Tag tag, const float *v) { uniform(tag, FLOAT_VEC2, 1, v); }

void ProgramData::uniform3(Tag tag, const int *v) { uniform(tag, INT_VEC3, 1, v); }

void ProgramData::uniform3(Tag tag, const unsigned *v) { uniform(tag, UNSIGNED_INT_VEC3, 1, v); }

void ProgramData::uniform3(Tag tag, const float *v) { uniform(tag, FLOAT_VEC3, 1, v); }

void ProgramData::uniform4(Tag tag, const int *v) { uniform(tag, INT_VEC4, 1, v); }

void ProgramData::uniform4(Tag tag, const unsigned *v) { uniform(tag, UNSIGNED_INT_VEC4, 1, v); }

void ProgramData::uniform4(Tag tag, const float *v) { uniform(tag, FLOAT_VEC4, 1, v); }

// n elements of one component each, so n = 3 reads three ints.
void ProgramData::uniform1_array(Tag tag, unsigned n, const int *v) { uniform(tag, INT, n, v); }

void ProgramData::uniform1_array(Tag tag, unsigned n, const unsigned *v) { uniform(tag, UNSIGNED_INT, n, v); }

void ProgramData::uniform1_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT, n, v); }

void ProgramData::uniform2_array(Tag tag, unsigned n, const int *v) { uniform(tag, INT_VEC2, n, v); }

void ProgramData::uniform2_array(Tag tag, unsigned n, const unsigned *v) { uniform(tag, UNSIGNED_INT_VEC2, n, v); }

// n = 2 reads four floats, as two FLOAT_VEC2 elements.
void ProgramData::uniform2_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_VEC2, n, v); }

void ProgramData::uniform3_array(Tag tag, unsigned n, const int *v) { uniform(tag, INT_VEC3, n, v); }

void ProgramData::uniform3_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_VEC3, n, v); }

void ProgramData::uniform4_array(Tag tag, unsigned n, const int *v) { uniform(tag, INT_VEC4, n, v); }

void ProgramData::uniform4_array(Tag tag, unsigned n, const unsigned *v) { uniform(tag, UNSIGNED_INT_VEC4, n, v); }

void ProgramData::uniform4_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_VEC4, n, v); }

// One 2x2 matrix reads four floats from v.
void ProgramData::uniform_matrix2(Tag tag, const float *v) { uniform(tag, FLOAT_MAT2, 1, v); }

void ProgramData::uniform_matrix2_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT2, n, v); }

// FLOAT_MAT3x2 holds six floats per element, so the array form below reads 6 n floats.
void ProgramData::uniform_matrix3x2(Tag tag, const float *v) { uniform(tag, FLOAT_MAT3x2, 1, v); }

void ProgramData::uniform_matrix3x2_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT3x2, n, v); }

void ProgramData::uniform_matrix4x2(Tag tag, const float *v) { uniform(tag, FLOAT_MAT4x2, 1, v); }

void ProgramData::uniform_matrix4x2_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT4x2, n, v); }

void ProgramData::uniform_matrix2x3(Tag tag, const float *v) { uniform(tag, FLOAT_MAT2x3, 1, v); }

void ProgramData::uniform_matrix2x3_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT2x3, n, v); }

void ProgramData::uniform_matrix3(Tag tag, const float *v) { uniform(tag, FLOAT_MAT3, 1, v); }

void ProgramData::uniform_matrix3_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT3, n, v); }

void ProgramData::uniform_matrix4x3(Tag tag, const float *v) { uniform(tag, FLOAT_MAT4x3, 1, v); }

void ProgramData::uniform_matrix4x3_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT4x3, n, v); }

void ProgramData::uniform_matrix2x4(Tag tag, const float *v) { uniform(tag, FLOAT_MAT2x4, 1, v); }

void ProgramData::uniform_matrix2x4_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT2x4, n, v); }

void ProgramData::uniform_matrix3x4(Tag tag, const float *v) { uniform(tag, FLOAT_MAT3x4, 1, v); }

void ProgramData::uniform_matrix3x4_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT3x4, n, v); }

// Stores the same type as the Matrix overload, with the 16 floats read from a plain pointer.
void ProgramData::uniform_matrix4(Tag tag, const float *v) { uniform(tag, FLOAT_MAT4, 1, v); }

void ProgramData::uniform_matrix4_array(Tag tag, unsigned n, const float *v) { uniform(tag, FLOAT_MAT4, n, v); }

}  // namespace Qel::GL
