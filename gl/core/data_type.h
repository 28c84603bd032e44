#ifndef QEL_GL_CORE_DATA_TYPE_H
#define QEL_GL_CORE_DATA_TYPE_H

#include <cstdint>

namespace Qel::GL {

// The type of one value on the GPU, as a bit field read with shifts and masks:
//   bits 0-7    bytes of the whole value (of the sampled value, 4, for images and samplers)
//   bit 8       signed (floating-point types too)
//   bit 9       floating point
//   bit 10      boolean
//   bits 12-13  rows minus 1 (components of a vector)
//   bits 14-15  columns minus 1 (matrices only)
//   bits 16-18  image dimension: 1 1D, 2 2D, 3 3D, 4 cube
//   bit 19      array of images
//   bit 20      sampler rather than storage image
//   bit 21      depth-comparing sampler
// Matrix names give columns first: FLOAT_MAT2x3 has two columns of three rows.
enum DataType : std::uint32_t {
  UNSIGNED_BYTE = 0x001,
  UNSIGNED_SHORT = 0x002,
  UNSIGNED_INT = 0x004,
  BYTE = 0x101,
  SHORT = 0x102,
  INT = 0x104,
  HALF_FLOAT = 0x302,
  FLOAT = 0x304,
  DOUBLE = 0x308,
  BOOL = 0x401,

  UNSIGNED_INT_VEC2 = 0x1008,
  UNSIGNED_INT_VEC3 = 0x200C,
  UNSIGNED_INT_VEC4 = 0x3010,
  INT_VEC2 = 0x1108,
  INT_VEC3 = 0x210C,
  INT_VEC4 = 0x3110,
  FLOAT_VEC2 = 0x1308,
  FLOAT_VEC3 = 0x230C,
  FLOAT_VEC4 = 0x3310,
  BOOL_VEC2 = 0x1402,
  BOOL_VEC3 = 0x2403,
  BOOL_VEC4 = 0x3404,

  FLOAT_MAT2 = 0x5310,
  FLOAT_MAT3 = 0xA324,
  FLOAT_MAT4 = 0xF340,
  FLOAT_MAT2x3 = 0x6318,
  FLOAT_MAT3x2 = 0x9318,
  FLOAT_MAT2x4 = 0x7320,
  FLOAT_MAT4x2 = 0xD320,
  FLOAT_MAT3x4 = 0xB330,
  FLOAT_MAT4x3 = 0xE330,
  DOUBLE_MAT2 = 0x5320,
  DOUBLE_MAT3 = 0xA348,
  DOUBLE_MAT4 = 0xF380,
  DOUBLE_MAT2x3 = 0x6330,
  DOUBLE_MAT3x2 = 0x9330,
  DOUBLE_MAT2x4 = 0x7340,
  DOUBLE_MAT4x2 = 0xD340,
  DOUBLE_MAT3x4 = 0xB360,
  DOUBLE_MAT4x3 = 0xE360,

  IMAGE_1D = 0x10304,
  IMAGE_2D = 0x20304,
  IMAGE_3D = 0x30304,
  IMAGE_CUBE = 0x40304,
  IMAGE_1D_ARRAY = 0x90304,
  IMAGE_2D_ARRAY = 0xA0304,
  IMAGE_CUBE_ARRAY = 0xC0304,
  SAMPLER_1D = 0x110304,
  SAMPLER_2D = 0x120304,
  SAMPLER_3D = 0x130304,
  SAMPLER_CUBE = 0x140304,
  SAMPLER_1D_ARRAY = 0x190304,
  SAMPLER_2D_ARRAY = 0x1A0304,
  SAMPLER_CUBE_ARRAY = 0x1C0304,
  SAMPLER_1D_SHADOW = 0x310304,
  SAMPLER_2D_SHADOW = 0x320304,
  SAMPLER_CUBE_SHADOW = 0x340304,
  SAMPLER_1D_ARRAY_SHADOW = 0x390304,
  SAMPLER_2D_ARRAY_SHADOW = 0x3A0304,
  SAMPLER_CUBE_ARRAY_SHADOW = 0x3C0304,
};

}  // namespace Qel::GL

#endif
