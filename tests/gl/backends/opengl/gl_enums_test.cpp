/*
 * Checks the OpenGL back end's enum mappings against fixed expected values. Lookup functions that
 * take a renderer enum are driven from simple_tables. The data-type mapping is checked in both
 * directions over type_cases. Attachment and buffer-bit mappings are checked on a few formats
 * built with attachment(). For each table, the first value past its end is passed through
 * expect_invalid_argument.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/gl_enums.h"
#include "tests/gl/support/expect_invalid_argument.h"

namespace {
namespace gl_enums_test {

namespace GL = Qel::GL;

namespace {

// Each renderer value's GL enumerant, as the mapping tables list them, in value order.
struct SimpleTable {
  // Name passed to expect_invalid_argument and printed next to each failing value.
  const char *function;
  // The typed mapping function, adapted by call so it takes a plain unsigned.
  GL::GLenumValue (*map)(unsigned);
  // Expected enumerant for renderer values 0, 1, 2 and so on; the vector's size is also the first
  // value that must be refused.
  std::vector<unsigned> want;
};

// Casts the index to the function's own enum type, so functions with different parameter types fit
// in one table.
template<typename Code, GL::GLenumValue (*F)(Code)>
GL::GLenumValue call(unsigned value) {
  return F(static_cast<Code>(value));
}

// One loop checks every row, so each enumerant must sit at the position of its renderer value.
const SimpleTable simple_tables[] = {
  {"get_gl_filter", call<GL::TextureFilter, GL::get_gl_filter>, {0x2600, 0x2601, 0x2700, 0x2702, 0x2701, 0x2703}},
  {"get_gl_wrap", call<GL::TextureWrap, GL::get_gl_wrap>, {0x2901, 0x812F, 0x812D, 0x8370}},
  {"get_gl_blend_equation", call<GL::BlendEquation, GL::get_gl_blend_equation>,
   {0x8006, 0x800A, 0x800B, 0x8007, 0x8008}},
  {"get_gl_blend_factor", call<GL::BlendFactor, GL::get_gl_blend_factor>,
   {0, 1, 0x0300, 0x0301, 0x0302, 0x0303, 0x0306, 0x0307, 0x0304, 0x0305, 0x8001, 0x8002, 0x8003, 0x8004}},
  {"get_gl_stencil_op", call<GL::StencilOp, GL::get_gl_stencil_op>,
   {0x1E00, 0, 0x1E01, 0x1E02, 0x1E03, 0x150A, 0x8507, 0x8508}},
  {"get_gl_predicate", call<GL::Predicate, GL::get_gl_predicate>,
   {0x0200, 0x0207, 0x0201, 0x0203, 0x0202, 0x0204, 0x0206, 0x0205}},
  {"get_gl_primitive_type", call<GL::PrimitiveType, GL::get_gl_primitive_type>, {0, 1, 3, 4, 5, 6, 0x000E}},
  {"get_gl_query_type", call<GL::QueryType, GL::get_gl_query_type>, {0x8C2F}},
};

// The codes follow from the data-type fields: bytes | kind (0x100 signed, 0x300 float,
// 0x400 bool) | (rows - 1) << 12 | (columns - 1) << 14 | dimension << 16 | array << 19 |
// sampler << 20 | shadow << 21.
struct TypeCase { GL::GLenumValue gl_type; unsigned code; };
// Worked: GL_FLOAT_VEC3 is 12 bytes | 0x300 float | (3 - 1) << 12 = 0x230C. GL_SAMPLER_2D_SHADOW
// is 4 bytes | 0x300 | 2 << 16 | 1 << 20 | 1 << 21 = 0x320304.
const TypeCase type_cases[] = {
  {GL_UNSIGNED_BYTE, 0x1}, {GL_UNSIGNED_SHORT, 0x2}, {GL_UNSIGNED_INT, 0x4}, {GL_BYTE, 0x101},
  {GL_SHORT, 0x102}, {GL_INT, 0x104}, {GL_HALF_FLOAT, 0x302}, {GL_FLOAT, 0x304}, {GL_DOUBLE, 0x308},
  {GL_BOOL, 0x401}, {GL_UNSIGNED_INT_VEC2, 0x1008}, {GL_INT_VEC2, 0x1108}, {GL_FLOAT_VEC2, 0x1308},
  {GL_BOOL_VEC2, 0x1402}, {GL_UNSIGNED_INT_VEC3, 0x200C}, {GL_INT_VEC3, 0x210C}, {GL_FLOAT_VEC3, 0x230C},
  {GL_BOOL_VEC3, 0x2403}, {GL_UNSIGNED_INT_VEC4, 0x3010}, {GL_INT_VEC4, 0x3110}, {GL_FLOAT_VEC4, 0x3310},
  {GL_BOOL_VEC4, 0x3404}, {GL_FLOAT_MAT2, 0x5310}, {GL_DOUBLE_MAT2, 0x5320}, {GL_FLOAT_MAT3, 0xA324},
  {GL_DOUBLE_MAT3, 0xA348}, {GL_FLOAT_MAT4, 0xF340}, {GL_DOUBLE_MAT4, 0xF380}, {GL_FLOAT_MAT2x3, 0x6318},
  {GL_DOUBLE_MAT2x3, 0x6330}, {GL_FLOAT_MAT3x2, 0x9318}, {GL_DOUBLE_MAT3x2, 0x9330}, {GL_FLOAT_MAT2x4, 0x7320},
  {GL_DOUBLE_MAT2x4, 0x7340}, {GL_FLOAT_MAT4x2, 0xD320}, {GL_DOUBLE_MAT4x2, 0xD340}, {GL_FLOAT_MAT3x4, 0xB330},
  {GL_DOUBLE_MAT3x4, 0xB360}, {GL_FLOAT_MAT4x3, 0xE330}, {GL_DOUBLE_MAT4x3, 0xE360}, {GL_IMAGE_1D, 0x10304},
  {GL_IMAGE_2D, 0x20304}, {GL_IMAGE_3D, 0x30304}, {GL_IMAGE_CUBE, 0x40304}, {GL_IMAGE_1D_ARRAY, 0x90304},
  {GL_IMAGE_2D_ARRAY, 0xA0304}, {GL_IMAGE_CUBE_MAP_ARRAY, 0xC0304}, {GL_SAMPLER_1D, 0x110304},
  {GL_SAMPLER_2D, 0x120304}, {GL_SAMPLER_3D, 0x130304}, {GL_SAMPLER_CUBE, 0x140304},
  {GL_SAMPLER_1D_ARRAY, 0x190304}, {GL_SAMPLER_2D_ARRAY, 0x1A0304}, {GL_SAMPLER_CUBE_MAP_ARRAY, 0x1C0304},
  {GL_SAMPLER_1D_SHADOW, 0x310304}, {GL_SAMPLER_2D_SHADOW, 0x320304}, {GL_SAMPLER_CUBE_SHADOW, 0x340304},
  {GL_SAMPLER_1D_ARRAY_SHADOW, 0x390304}, {GL_SAMPLER_2D_ARRAY_SHADOW, 0x3A0304},
  {GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, 0x3C0304},
};

using QelTest::expect_invalid_argument;

// Attachment codes: point in bits 10-15 over an RGBA8 colour or a depth format.
GL::FrameAttachment attachment(unsigned point, unsigned format_bits) {
  // For example, attachment(1, 0x14) gives 1 << 10 | 0x14 = 0x414, while point 0 leaves just the
  // format bits.
  return static_cast<GL::FrameAttachment>(point << 10 | format_bits);
}

}  // namespace

// Each table is walked from value 0 to its last entry; the next value is then passed and must be
// refused.
TEST(GLEnums, SimpleTablesMapEveryValueAndRefuseTheNext) {
  for (const auto &t: simple_tables) {
    for (unsigned value = 0; value < t.want.size(); ++value)
      EXPECT_EQ(t.map(value), t.want[value]) << t.function << "(" << value << ")";
    // Only this one out-of-range value is tried for each table.
    unsigned next = t.want.size();
    expect_invalid_argument([&] { t.map(next); }, t.function);
  }
}

TEST(GLEnums, EveryDataTypeMapsToItsGLTypeAndBack) {
  // The count catches entries dropped from the table.
  EXPECT_EQ(std::size(type_cases), 60u);
  for (const auto &c: type_cases) {
    // Forward direction: the code, cast to DataType, must give the GL type. Failures print the
    // code in hex.
    EXPECT_EQ(GL::get_gl_type(static_cast<GL::DataType>(c.code)), c.gl_type) << std::hex << c.code;
    // Backward direction: the GL type must give back the same code, so the mapping is one to one
    // over these pairs.
    EXPECT_EQ(GL::from_gl_type(c.gl_type), c.code) << std::hex << c.gl_type;
  }
}

TEST(GLEnums, TypesOutsideTheTableAreRefused) {
  // Checks two pairs from type_cases, 0xA324 (GL_FLOAT_MAT3) and 0x320304 (GL_SAMPLER_2D_SHADOW),
  // by raw enumerant value instead of by header macro.
  EXPECT_EQ(GL::get_gl_type(static_cast<GL::DataType>(0xA324)), 0x8B5Bu);
  EXPECT_EQ(GL::from_gl_type(0x8B62), 0x320304u);
  // 0x305 reads as a 5-byte float, and no GL type has that layout.
  expect_invalid_argument([] { GL::get_gl_type(static_cast<GL::DataType>(0x305)); }, "get_gl_type");
  // A depth format's three-byte component type has no GL type of its own.
  expect_invalid_argument([] { GL::get_gl_type(static_cast<GL::DataType>(0x003)); }, "get_gl_type");
  // An integer sampler type has no code in type_cases, so the reverse mapping refuses it.
  expect_invalid_argument([] { GL::from_gl_type(GL_INT_SAMPLER_2D); }, "from_gl_type");
}

TEST(GLEnums, AttachmentsGiveTheirPointAndTheirBufferBits) {
  // The colour point, 3 here and 0 below, selects among consecutive enumerants: 0x8CE3 and 0x8CE0.
  EXPECT_EQ(GL::get_gl_attachment(attachment(3, 0x14)), 0x8CE3u);
  EXPECT_EQ(GL::get_gl_attachment(attachment(0, 0x14)), 0x8CE0u);
  EXPECT_EQ(GL::get_gl_attachment(GL::DEPTH_ATTACHMENT), 0x8D00u);
  EXPECT_EQ(GL::get_gl_attachment(GL::STENCIL_ATTACHMENT), 0x8D20u);

  // Starts from a FrameFormat and joins three attachments with the comma operator: colour points 0
  // and 1, plus depth.
  GL::FrameFormat two_colours_and_depth = (GL::FrameFormat(GL::COLOR_ATTACHMENT), attachment(1, 0x14), GL::DEPTH_ATTACHMENT);
  // Expected bits for two colours and depth. The next line expects 0x0500 for depth and stencil,
  // and an empty format gives 0.
  EXPECT_EQ(GL::get_gl_buffer_bits(two_colours_and_depth), 0x4100u);
  EXPECT_EQ(GL::get_gl_buffer_bits((GL::FrameFormat(GL::DEPTH_ATTACHMENT), GL::STENCIL_ATTACHMENT)), 0x0500u);
  EXPECT_EQ(GL::get_gl_buffer_bits(GL::FrameFormat()), 0u);
}

}  // namespace gl_enums_test
}  // namespace
