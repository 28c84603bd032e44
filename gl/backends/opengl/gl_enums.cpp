/*
 * Translates the renderer's own codes into GL enumerants and back. Most codes index small arrays
 * through look_up. Attachment codes carry their point in a bit field. Data types are found by
 * binary search over a table sorted by code, while the reverse lookup scans it because GL's values
 * are not in that order. require_type reads the row and column fields of a type code to decide
 * which extensions a type needs.
 */
#include "gl/backends/opengl/gl_enums.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extensions.h"

namespace Qel::GL {

namespace {

// The code is the array index, so each table must list GL values in the order of its code
// enumeration. The single upper-bound test also rejects a negative signed code, which becomes huge
// as size_t. For example, code 4 in the four-entry wraps table throws.
template<typename Code, std::size_t N>
GLenumValue look_up(const GLenumValue (&table)[N], Code code, const char *function) {
  auto index = static_cast<std::size_t>(code);
  if (index >= N)
    throw std::invalid_argument(function);
  return table[index];
}

const GLenumValue filters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                               GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const GLenumValue wraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT};
const GLenumValue blend_equations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenumValue blend_factors[] = {
  GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
  GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_CONSTANT_COLOR,
  GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA};
const GLenumValue stencil_ops[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The predicates' own order is not GL's.
const GLenumValue predicates[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};
const GLenumValue primitive_types[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                       GL_TRIANGLE_FAN, GL_PATCHES};
const GLenumValue query_types[] = {GL_ANY_SAMPLES_PASSED};

struct TypeRow {
  DataType type;
  GLenumValue gl_type;
};

// Ordered by code, for bisection.
constexpr TypeRow type_rows[] = {
  {UNSIGNED_BYTE, GL_UNSIGNED_BYTE}, {UNSIGNED_SHORT, GL_UNSIGNED_SHORT}, {UNSIGNED_INT, GL_UNSIGNED_INT},
  {BYTE, GL_BYTE}, {SHORT, GL_SHORT}, {INT, GL_INT}, {HALF_FLOAT, GL_HALF_FLOAT}, {FLOAT, GL_FLOAT},
  {DOUBLE, GL_DOUBLE}, {BOOL, GL_BOOL},
  {UNSIGNED_INT_VEC2, GL_UNSIGNED_INT_VEC2}, {INT_VEC2, GL_INT_VEC2}, {FLOAT_VEC2, GL_FLOAT_VEC2},
  {BOOL_VEC2, GL_BOOL_VEC2}, {UNSIGNED_INT_VEC3, GL_UNSIGNED_INT_VEC3}, {INT_VEC3, GL_INT_VEC3},
  {FLOAT_VEC3, GL_FLOAT_VEC3}, {BOOL_VEC3, GL_BOOL_VEC3}, {UNSIGNED_INT_VEC4, GL_UNSIGNED_INT_VEC4},
  {INT_VEC4, GL_INT_VEC4}, {FLOAT_VEC4, GL_FLOAT_VEC4}, {BOOL_VEC4, GL_BOOL_VEC4},
  {FLOAT_MAT2, GL_FLOAT_MAT2}, {DOUBLE_MAT2, GL_DOUBLE_MAT2},
  {FLOAT_MAT2x3, GL_FLOAT_MAT2x3}, {DOUBLE_MAT2x3, GL_DOUBLE_MAT2x3},
  {FLOAT_MAT2x4, GL_FLOAT_MAT2x4}, {DOUBLE_MAT2x4, GL_DOUBLE_MAT2x4},
  {FLOAT_MAT3x2, GL_FLOAT_MAT3x2}, {DOUBLE_MAT3x2, GL_DOUBLE_MAT3x2},
  {FLOAT_MAT3, GL_FLOAT_MAT3}, {DOUBLE_MAT3, GL_DOUBLE_MAT3},
  {FLOAT_MAT3x4, GL_FLOAT_MAT3x4}, {DOUBLE_MAT3x4, GL_DOUBLE_MAT3x4},
  {FLOAT_MAT4x2, GL_FLOAT_MAT4x2}, {DOUBLE_MAT4x2, GL_DOUBLE_MAT4x2},
  {FLOAT_MAT4x3, GL_FLOAT_MAT4x3}, {DOUBLE_MAT4x3, GL_DOUBLE_MAT4x3},
  {FLOAT_MAT4, GL_FLOAT_MAT4}, {DOUBLE_MAT4, GL_DOUBLE_MAT4},
  {IMAGE_1D, GL_IMAGE_1D}, {IMAGE_2D, GL_IMAGE_2D}, {IMAGE_3D, GL_IMAGE_3D}, {IMAGE_CUBE, GL_IMAGE_CUBE},
  {IMAGE_1D_ARRAY, GL_IMAGE_1D_ARRAY}, {IMAGE_2D_ARRAY, GL_IMAGE_2D_ARRAY},
  {IMAGE_CUBE_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY},
  {SAMPLER_1D, GL_SAMPLER_1D}, {SAMPLER_2D, GL_SAMPLER_2D}, {SAMPLER_3D, GL_SAMPLER_3D},
  {SAMPLER_CUBE, GL_SAMPLER_CUBE}, {SAMPLER_1D_ARRAY, GL_SAMPLER_1D_ARRAY},
  {SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY}, {SAMPLER_CUBE_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY},
  {SAMPLER_1D_SHADOW, GL_SAMPLER_1D_SHADOW}, {SAMPLER_2D_SHADOW, GL_SAMPLER_2D_SHADOW},
  {SAMPLER_CUBE_SHADOW, GL_SAMPLER_CUBE_SHADOW}, {SAMPLER_1D_ARRAY_SHADOW, GL_SAMPLER_1D_ARRAY_SHADOW},
  {SAMPLER_2D_ARRAY_SHADOW, GL_SAMPLER_2D_ARRAY_SHADOW},
  {SAMPLER_CUBE_ARRAY_SHADOW, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW},
};
// These asserts stop the build when a row is added or moved out of order, which would otherwise
// make lower_bound in get_gl_type miss rows.
static_assert(std::size(type_rows) == 60);
static_assert(std::ranges::is_sorted(type_rows, {}, &TypeRow::type));

// Bits 10 to 15 of an attachment code hold its point, from 0 to 63.
unsigned attachment_point(FrameAttachment a) {
  return (static_cast<unsigned>(a) >> 10) & 0x3F;
}

}  // namespace

// Each wrapper passes its own name, which becomes the exception's message for an out-of-range
// code.
GLenumValue get_gl_filter(TextureFilter f) { return look_up(filters, f, "get_gl_filter"); }
GLenumValue get_gl_wrap(TextureWrap w) { return look_up(wraps, w, "get_gl_wrap"); }
GLenumValue get_gl_blend_equation(BlendEquation e) { return look_up(blend_equations, e, "get_gl_blend_equation"); }
GLenumValue get_gl_blend_factor(BlendFactor f) { return look_up(blend_factors, f, "get_gl_blend_factor"); }
GLenumValue get_gl_stencil_op(StencilOp op) { return look_up(stencil_ops, op, "get_gl_stencil_op"); }
GLenumValue get_gl_predicate(Predicate p) { return look_up(predicates, p, "get_gl_predicate"); }
GLenumValue get_gl_primitive_type(PrimitiveType t) { return look_up(primitive_types, t, "get_gl_primitive_type"); }
GLenumValue get_gl_query_type(QueryType t) { return look_up(query_types, t, "get_gl_query_type"); }

// Points 62 and 63 mean depth and stencil; any other point p gives GL_COLOR_ATTACHMENT0 + p, e.g.
// point 2 gives GL_COLOR_ATTACHMENT2.
GLenumValue get_gl_attachment(FrameAttachment a) {
  switch (unsigned point = attachment_point(a)) {
  case 62: return GL_DEPTH_ATTACHMENT;
  case 63: return GL_STENCIL_ATTACHMENT;
  default: return GL_COLOR_ATTACHMENT0 + point;
  }
}

// Colour attachments all add the same bit, so three colour attachments and a depth attachment give
// GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT.
GLenumValue get_gl_buffer_bits(const FrameFormat &format) {
  GLenumValue bits = 0;
  for (FrameAttachment a: format) {
    switch (attachment_point(a)) {
    case 62: bits |= GL_DEPTH_BUFFER_BIT; break;
    case 63: bits |= GL_STENCIL_BUFFER_BIT; break;
    default: bits |= GL_COLOR_BUFFER_BIT; break;
    }
  }
  return bits;
}

GLenumValue get_gl_type(DataType type) {
  // lower_bound lands on the first row not below the code, so an unknown code stops at a neighbour
  // or at the end, and the equality test then rejects it.
  auto row = std::ranges::lower_bound(type_rows, type, {}, &TypeRow::type);
  if (row == std::end(type_rows) || row->type != type)
    throw std::invalid_argument("get_gl_type");
  return row->gl_type;
}

DataType from_gl_type(GLenumValue gl_type) {
  // GL values follow no order in the table, so this scans all 60 rows and the first match wins.
  auto row = std::ranges::find(type_rows, gl_type, &TypeRow::gl_type);
  if (row == std::end(type_rows))
    throw std::invalid_argument("from_gl_type");
  return row->type;
}

void require_type(DataType type) {
  // Rows and columns are two-bit fields at bits 12 and 14, plus one, so each runs from 1 to 4.
  unsigned rows = ((type >> 12) & 3) + 1;
  unsigned columns = ((type >> 14) & 3) + 1;
  // Only a matrix with unequal sides needs the extension: 2 by 3 does, while 3 by 3 and any scalar
  // or vector (a side of 1) do not. The static guard checks it once per process.
  if (rows > 1 && columns > 1 && rows != columns) {
    // Deciding this extension also loads the setters of non-square matrix uniforms.
    static const RequireOnce check{NV_non_square_matrices};
  }
  // Needs bit 0x200 set and the low byte divided by the element count to equal 8. For example, a 2
  // by 2 code with low byte 32 gives 32 / 4 = 8 and requires fp64, while low byte 16 gives 4 and
  // does not.
  if ((type & 0x200) && (type & 0xFF) / (rows * columns) == 8) {
    static const RequireOnce check{ARB_gpu_shader_fp64};
  }
}

}  // namespace Qel::GL
