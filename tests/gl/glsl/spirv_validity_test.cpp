// Sources whose SPIR-V the validators once refused, or that the generator could not
// write: each compiles for Vulkan to a module that spirv-val accepts for SPIR-V 1.5 and
// for Vulkan 1.2, and that holds what its case says.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "gl/glsl/except.h"
#include "tests/gl/glsl/spirv_helpers.h"
#include "tests/gl/support/fault_modules.h"

namespace {
namespace spirv_validity_test {

namespace {

using namespace QelTest;

struct ValidityCase {
  const char *source;  // or, for a fault module, its name
  // Disassembled text, friendly names, in the order it must appear.
  std::vector<const char *> want;
};

const ValidityCase validity_cases[] = {
    // What a call writes through an inout parameter is read again on the next iteration.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "void bump(inout float v)\n"
     "{\n"
     "  for (int j = 0; j < 2; j++)\n"
     "    v += 1.0;\n"
     "}\n"
     "void main()\n"
     "{\n"
     "  float x = gl_FragCoord.x;\n"
     "  float acc = 0.0;\n"
     "  for (int i = 0; i < 3; i++)\n"
     "  {\n"
     "    acc += x;\n"
     "    bump(x);\n"
     "  }\n"
     "  color = vec4(acc);\n"
     "}\n",
     {"OpLoopMerge", "OpLoad %float %x", "OpFunctionCall %void"}},
    // A value cached after a "continue" in the body does not reach the continue block.
    {"layout(binding=0) uniform U { float u; int n; };\n"
     "#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "void main()\n"
     "{\n"
     "  float acc = 0.0;\n"
     "  int s = 1;\n"
     "  for (int i = 0; i < n; i += s)\n"
     "  {\n"
     "    if (float(i) > u)\n"
     "      continue;\n"
     "    acc += float(s);\n"
     "    s = s + 1;\n"
     "  }\n"
     "  color = vec4(acc);\n"
     "}\n",
     {"OpLoopMerge", "OpBranch %", "OpLoad %int %s", "OpIAdd %int"}},
    // In and out blocks take locations, their members one after another.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "out Data\n"
     "{\n"
     "  vec3 n;\n"
     "  vec2 t;\n"
     "} vs_out;\n"
     "void main() { gl_Position = position; vs_out.n = position.xyz; vs_out.t = position.xy; }\n"
     "#pragma QEL stage(fragment)\n"
     "in Data\n"
     "{\n"
     "  vec3 n;\n"
     "  vec2 t;\n"
     "} fs_in;\n"
     "out vec4 color;\n"
     "void main()\n"
     "{\n"
     "  color = vec4(fs_in.n, fs_in.t.x);\n"
     "}\n",
     {"OpDecorate %position Location 0", "OpDecorate %vs_out Location 0", "OpDecorate %fs_in Location 0"}},
    // An integer member of a block passes uninterpolated; the block after a plain output
    // starts behind it.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "out vec2 uv;\n"
     "out Data { vec3 n; int id; ivec2 cell[2]; } vs_out;\n"
     "void main() {\n"
     "  gl_Position = position; uv = position.xy; vs_out.n = position.xyz; vs_out.id = int(position.w);\n"
     "  vs_out.cell[0] = ivec2(1); vs_out.cell[1] = ivec2(2);\n"
     "}\n"
     "#pragma QEL stage(fragment)\n"
     "in vec2 uv;\n"
     "in Data { vec3 n; int id; ivec2 cell[2]; } fs_in;\n"
     "out vec4 color;\n"
     "void main() { color = vec4(fs_in.n * float(fs_in.id + fs_in.cell[1].y), uv.x); }\n",
     {"OpDecorate %uv Location 0", "OpMemberDecorate %Data 1 Flat", "OpMemberDecorate %Data 2 Flat",
      "OpDecorate %vs_out Location 1"}},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 o;\n"
     "void main() { o = vec4(float(gl_SampleID)); }\n",
     {"OpCapability SampleRateShading", "BuiltIn SampleId"}},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 o;\n"
     "void main() { o = vec4(gl_SamplePosition, 0.0, 1.0); }\n",
     {"OpCapability SampleRateShading", "BuiltIn SamplePosition"}},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 o;\n"
     "void main() { o = vec4(float(gl_Layer), 0.0, 0.0, 1.0); }\n",
     {"OpCapability Geometry", "BuiltIn Layer", "Flat"}},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 o;\n"
     "void main() { o = vec4(float(gl_PrimitiveID), 0.0, 0.0, 1.0); }\n",
     {"OpCapability Geometry", "BuiltIn PrimitiveId", "Flat"}},
    // Constants that no constant instruction states are computed where they are used.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "const vec3 K = vec3(1.0, 2.0, 3.0) + vec3(0.5);\n"
     "layout(location=0) out vec4 color;\n"
     "void main() {\n"
     "  color = vec4(K * gl_FragCoord.x, 1.0);\n"
     "}\n",
     {"OpFunction", "OpFAdd %vec3", "OpVectorTimesScalar %vec3"}},
    // A constant derived from a specialisation constant is one too.
    {"layout(constant_id=3) const int SC = 2;\n"
     "const int K = -SC;\n"
     "#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(float(K), 0.0, 0.0, 1.0); }\n",
     {"OpDecorate %SC SpecId 3", "%K = OpSpecConstantOp %int SNegate %SC", "OpConvertSToF %float %K"}},
    {"layout(constant_id=3) const int SC = 2;\n"
     "const float F = float(SC) * -3.0;\n"
     "#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(F, 0.0, 0.0, 1.0); }\n",
     {"OpFunction", "OpConvertSToF %float %SC", "OpFMul %float"}},
    {"#pragma QEL stage(vertex)\n"
     "in vec3 position;\n"
     "void main() {\n"
     "  const mat3 t = -(mat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0));\n"
     "  gl_Position = vec4(t * position, 1.0);\n"
     "}\n",
     {"OpFunction", "OpFNegate %vec3", "OpFNegate %vec3", "OpFNegate %vec3", "OpMatrixTimesVector"}},
    // Constants made of constructors nest as constant composites, a vector's of scalars.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() {\n"
     "  const vec2 a = vec2(1.0, 2.0);\n"
     "  const vec4 k = vec4(a, 3.0, 4.0);\n"
     "  gl_Position = k * position.x + vec4(a, a) * position.y;\n"
     "}\n",
     {"%a = OpConstantComposite %vec2 %float_1 %float_2", "OpConstantComposite %vec4 %float_1 %float_2 %float_3 %float_4",
      "OpFunction"}},
    // An in parameter given on as a call's out argument is written: it gets a variable.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(location=0) out vec4 color;\n"
     "void set(out float p) { for (int i = 0; i < 2; i++) p = float(i); }\n"
     "float pass(float v) { for (int i = 0; i < 2; i++) set(v); return v; }\n"
     "void main() { color = vec4(pass(gl_FragCoord.x)); }\n",
     {"OpFunction %float", "OpFunctionParameter %float", "OpVariable %_ptr_Function_float", "OpFunctionCall %void"}},
    // A parameter taken by value and one taken by inout or out are different SPIR-V
    // types: a pointer in the second case. The function taking a value comes first here.
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(location=0) out vec4 color;\n"
     "float h(vec2 a) { float s = 0.0; for (int i = 0; i < 2; i++) s += a.x; return s; }\n"
     "float f(inout vec2 p) { for (int i = 0; i < 2; i++) p.x += 1.0; return p.y; }\n"
     "void main() { vec2 v = gl_FragCoord.xy; float y = f(v); color = vec4(h(v), y, v.x, 1.0); }\n",
     {"%h_vec2_ = OpFunction %float None %float_vec2_", "%f_vec2_ = OpFunction %float None %float_ptr_vec2_"}},
    // An out parameter is a pointer as well; an explicit in one is a value.
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(location=0) out vec4 color;\n"
     "float set(out vec2 p) { for (int i = 0; i < 2; i++) p = vec2(float(i)); return 1.0; }\n"
     "float h(vec2 a) { float s = 0.0; for (int i = 0; i < 2; i++) s += a.x; return s; }\n"
     "float f(in vec2 a) { float s = 1.0; for (int i = 0; i < 2; i++) s *= a.y; return s; }\n"
     "void main() { vec2 v; float k = set(v); color = vec4(h(v), f(v), k, 1.0); }\n",
     {"%set_vec2_ = OpFunction %float None %float_ptr_vec2_", "%h_vec2_ = OpFunction %float None %float_vec2_",
      "%f_vec2_ = OpFunction %float None %float_vec2_"}},
    // gl_VertexID counts from the base vertex, as VertexIndex does; Vulkan refuses VertexId.
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }\n",
     {"OpDecorate %gl_VertexID BuiltIn VertexIndex"}},
    // gl_InstanceID counts from zero, InstanceIndex from the draw's first instance.
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(float(gl_InstanceID), float(gl_InstanceID * 2), 0.0, 1.0); }\n",
     {"OpCapability DrawParameters", "OpDecorate %gl_InstanceID BuiltIn InstanceIndex",
      "OpDecorate %gl_BaseInstance BuiltIn BaseInstance", "OpLoad %int %gl_InstanceID",
      "OpLoad %int %gl_BaseInstance", "OpISub %int"}},
};

void expect_in_order(const std::string &text, const std::vector<const char *> &wanted, const std::string &source) {
  std::size_t at = 0;
  for (const char *want : wanted) {
    at = text.find(want, at);
    ASSERT_NE(at, std::string::npos) << want << " after the previous ones in\n" << source << text;
    ++at;
  }
}

TEST(SpirVValidity, ModulesPassBothValidatorsAndHoldTheirCase) {
  for (const ValidityCase &c : validity_cases) {
    Qel::GL::SL::SpirVWords words = spirv_of(c.source);
    EXPECT_EQ(validate_spirv(words).text, "") << c.source;
    expect_in_order(disassemble_spirv(words, false), c.want, c.source);
  }
}

// Programs written outside the project, with plain uniforms as OpenGL has them, whose
// SPIR-V the generator once refused or wrote wrong.
const ValidityCase opengl_fault_cases[] = {
    // mod of a vector by a float takes the float spread to the vector.
    {"spirv-mod-vector-scalar", {"OpCompositeConstruct %vec2 %", "OpFMod %vec2 %"}},
    // A local constant matrix made by a constructor is a constant composite.
    {"spirv-const-matrix", {"OpConstantComposite %vec2", "OpConstantComposite %mat2", "OpFunction"}},
    // f takes a pointer, h a value: each has a function type of its own.
    {"spirv-function-type-inout",
     {"%f_vec2_ = OpFunction %float None %float_ptr_vec2_", "%h_vec2_ = OpFunction %float None %float_vec2_"}},
};

TEST(SpirVValidity, FaultModulesPassTheValidatorForOpenGL) {
  for (const ValidityCase &c : opengl_fault_cases) {
    Qel::GL::SL::SpirVWords words;
    try {
      words = spirv_of(fault_module(c.source), Qel::GL::SL::Features::latest(Qel::GL::OPENGL));
    } catch (const std::exception &e) {
      ADD_FAILURE() << c.source << ": " << e.what();
      continue;
    }
    EXPECT_EQ(validate_spirv(words, Qel::GL::OPENGL).text, "") << c.source;
    expect_in_order(disassemble_spirv(words, false), c.want, c.source);
  }
}

// A constant the generator still has no instruction for is refused where it is declared.
TEST(SpirVValidity, AConstantWithoutConstantFormNamesItsLine) {
  try {
    spirv_of("layout(constant_id=3) const int SC = 2;\n"
             "const ivec2 V = ivec2(SC, -SC);\n"
             "#pragma QEL stage(vertex)\n"
             "void main() { gl_Position = vec4(vec2(V), 0.0, 1.0); }\n");
    ADD_FAILURE() << "compiled";
  } catch (const Qel::GL::SL::invalid_shader_source &e) {
    EXPECT_STREQ(e.what(), "main:2: SPIR-V has no constant form for this value: function call in constant expression");
  }
}

// A module whose stages all went away leaves nothing that could be loaded.
TEST(SpirVValidity, ModuleWithoutStagesGivesNoWords) {
  EXPECT_TRUE(spirv_of("float unused(float x) { return x * 2.0; }\n").empty());
}

}  // namespace

}  // namespace spirv_validity_test
}  // namespace
