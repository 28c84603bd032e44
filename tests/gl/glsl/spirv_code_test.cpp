#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gl/glsl/spirv_helpers.h"

namespace {
namespace spirv_code_test {

namespace {

using namespace QelTest;
using Qel::GL::SL::SpirVWords;

// A fragment stage around the statements, with a flat int "side" and a vec4 "tint" to
// keep values from folding away, writing "color"; a vertex stage feeds both.
std::string fragment(const std::string &declarations, const std::string &body) {
  return "#pragma QEL stage(vertex)\n"
         "layout(location=0) in vec4 position;\n"
         "layout(location=0) flat out int side;\n"
         "layout(location=1) out vec4 tint;\n"
         "void main() { side = int(position.w); tint = position; gl_Position = position; }\n"
         "#pragma QEL stage(fragment)\n"
         "layout(location=0) flat in int side;\n"
         "layout(location=1) in vec4 tint;\n"
         "layout(location=0) out vec4 color;\n" +
         declarations + "void main() {\n" + body + "}\n";
}

struct CodeCase {
  const char *declarations;
  const char *body;
  // Disassembled instructions, in the order they must appear.
  std::vector<const char *> want;
};

// Instructions by their SPIR-V opcode names; types by the names the module gives.
const CodeCase code_cases[] = {
    {"", "uint u = uint(side); color = vec4(u < 3u ? 1.0 : 0.0);\n", {"OpULessThan %bool"}},
    {"", "int s = side >> 1; uint u = uint(side) >> 1u; color = vec4(float(s), float(u), 0.0, 1.0);\n",
     {"OpShiftRightArithmetic %int", "OpShiftRightLogical %uint"}},
    {"", "color = 2.0 * tint;\n", {"OpVectorTimesScalar %vec4 %", " %float_2\n"}},
    {"", "ivec3 m = max(ivec3(side), ivec3(2, 3, 4)); color = vec4(vec3(m), 1.0);\n", {"SMax"}},
    {"", "color = vec4(mix(tint.xyz, vec3(1.0), bvec3(side > 0, true, false)), 1.0);\n",
     {"OpCompositeConstruct %bvec3", "OpSelect %vec3"}},
    {"", "mat3 m = mat3(tint.xyz, tint.yzx, tint.zxy); mat3 n = -m; color = vec4(n[0], 1.0);\n",
     {"OpFNegate %vec3", "OpFNegate %vec3", "OpFNegate %vec3", "OpCompositeConstruct %mat3"}},
    {"", "vec4 v = tint; v.zx = vec2(1.0, 2.0); color = v;\n", {"OpVectorShuffle %vec4", " 5 1 4 3"}},
    {"", "color = vec4(side > 0 ? tint.x : tint.y);\n", {"OpSelectionMerge", "OpBranchConditional", "OpPhi %float"}},
    {"float pick(float v) { if (v > 0.5) return 1.0; else return 2.0; }\n",
     "color = vec4(pick(tint.x));\n", {"OpReturnValue", "OpReturnValue", "OpUnreachable"}},
    // A computed index on a value reads through a temporary; on a loaded variable, through it.
    {"", "color = vec4((tint * 2.0)[side & 3]);\n",
     {"OpVectorTimesScalar %vec4", "OpStore", "OpAccessChain %_ptr_Function_float", "OpLoad %float"}},
    {"", "vec4 v = tint * 2.0; v.y = 1.0; color = v * v + vec4(v[side & 3]);\n",
     {"OpLoad %vec4 %v", "OpFMul %vec4", "OpAccessChain %_ptr_Function_float %v %", "OpLoad %float"}},
    {"", "color = vec4(bvec4(side > 0, side > 1, true, false));\n", {"OpSelect %vec4"}},
    // A right operand of && or || with nothing to skip is evaluated anyway; one that
    // writes or may fail runs only where the left one leaves the result open.
    {"", "color = vec4(float(side > 0 && tint.x > 0.5));\n", {"OpLogicalAnd %bool"}},
    {"", "int k = 0; bool b = side > 0 && (k = 1) > 0; color = vec4(float(k), float(b), 0.0, 1.0);\n",
     {"OpSelectionMerge", "OpBranchConditional", "OpStore", "OpBranch", "OpPhi %bool"}},
    {"", "color = vec4(float(side == 0 || 12 / side > 3));\n",
     {"OpSelectionMerge", "OpBranchConditional", "OpSDiv", "OpBranch", "OpPhi %bool"}},
};

TEST(SpirVCode, WritesTheInstructionsOfEachConstruct) {
  for (const auto &c : code_cases) {
    SpirVWords words = spirv_of(fragment(c.declarations, c.body));
    EXPECT_EQ(validate_spirv(words).text, "") << c.body;
    std::string text = disassemble_spirv(words, false);
    std::size_t at = 0;
    for (const char *want : c.want) {
      at = text.find(want, at);
      ASSERT_NE(at, std::string::npos) << want << " after the previous ones in\n" << c.body << text;
      ++at;
    }
  }
}

}  // namespace

}  // namespace spirv_code_test
}  // namespace
