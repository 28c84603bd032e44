// Which uniform types the default block uploads: the 21 float, integer and matrix types
// with a glUniform call of their own, and no boolean, double, sampler or image.
#include <gtest/gtest.h>
#include <cstdint>
#include "gl/backends/opengl/program.h"

namespace {
namespace uniform_setter_test {

namespace GL = Qel::GL;

namespace {

struct SetterCase {
  std::uint32_t code;  // the type codes of the setter table, written out
  bool uploaded;
};

const SetterCase setter_cases[] = {
  {0x304, true}, {0x1308, true}, {0x230C, true}, {0x3310, true},
  {0x104, true}, {0x1108, true}, {0x210C, true}, {0x3110, true},
  {0x4, true}, {0x1008, true}, {0x200C, true}, {0x3010, true},
  {0x5310, true}, {0xA324, true}, {0xF340, true}, {0x6318, true}, {0x9318, true},
  {0x7320, true}, {0xD320, true}, {0xB330, true}, {0xE330, true},
  // bool, bvec2, bvec4, double, dmat4, sampler2D
  {0x401, false}, {0x1402, false}, {0x3404, false}, {0x308, false}, {0xF380, false}, {0x120304, false},
};

TEST(UniformSetters, OnlyTypesWithAGLCallAreUploaded) {
  for (const SetterCase &c: setter_cases)
    EXPECT_EQ(GL::OpenGLProgram::get_uniform_setter(static_cast<GL::DataType>(c.code)) != nullptr, c.uploaded)
      << std::hex << c.code;
}

}  // namespace

}  // namespace uniform_setter_test
}  // namespace
