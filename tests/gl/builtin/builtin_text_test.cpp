// The committed built-in module text against the declarations it must hold.
#include "tests/gl/builtin/builtin_text_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace builtin_text_test {

namespace {

const std::string text_path = QelTest::source_dir() + "/gl/builtin/_builtin.glsl";

std::string builtin_text() {
  return QelTest::read_bytes(text_path);
}

std::vector<std::string> lines_starting(const std::string &text, const std::string &start) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (line.compare(0, start.size(), start) == 0)
      found.push_back(line);
    pos = end + 1;
  }
  return found;
}

TEST(BuiltinText, IsWhatItsGeneratorWrites) {
  std::string out;
  ASSERT_EQ(QelTest::run_command("python3 " + QelTest::source_dir() + "/tools/make-builtin-glsl.py --stdout", out), 0) << out;
  EXPECT_EQ(out, builtin_text()) << "run tools/make-builtin-glsl.py";
}

TEST(BuiltinText, DeclaresTheTypesInOrderThenPi) {
  const std::vector<std::string> names = {
    "vec2", "vec3", "vec4", "mat2", "mat3x2", "mat4x2", "mat2x3", "mat3", "mat4x3", "mat2x4", "mat3x4", "mat4",
    "mat2x2", "mat3x3", "mat4x4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4", "bvec2", "bvec3", "bvec4",
    "sampler1D", "sampler2D", "sampler3D", "samplerCube", "sampler1DArray", "sampler2DArray", "samplerCubeArray",
    "sampler1DShadow", "sampler2DShadow", "sampler1DArrayShadow", "sampler2DArrayShadow", "samplerCubeShadow",
    "samplerCubeArrayShadow", "sampler2DMS", "sampler2DMSArray", "image1D", "image2D", "image3D", "imageCube",
    "image1DArray", "image2DArray", "imageCubeArray", "image2DMS", "image2DMSArray",
    // The integer-valued ones GLSL gives, all but the depth-compare types.
    "isampler1D", "isampler2D", "isampler3D", "isamplerCube", "isampler1DArray", "isampler2DArray",
    "isamplerCubeArray", "isampler2DMS", "isampler2DMSArray", "usampler1D", "usampler2D", "usampler3D",
    "usamplerCube", "usampler1DArray", "usampler2DArray", "usamplerCubeArray", "usampler2DMS",
    "usampler2DMSArray"};
  std::string text = builtin_text();
  std::vector<std::string> typedefs = lines_starting(text, "typedef ");
  ASSERT_EQ(typedefs.size(), 66u);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(typedefs[i].substr(typedefs[i].rfind(' ') + 1), names[i] + ";");

  // Lines quoted by the definition of the language.
  for (const char *line : {"typedef vector(2) float vec2;", "typedef vector(3) vec2 mat3x2;", "typedef mat2 mat2x2;",
         "typedef image(dimensions=2, sampled) float sampler2D;",
         "typedef image(dimensions=cube[], shadow, sampled) float samplerCubeArrayShadow;",
         "typedef image(dimensions=2[], sampled, multisample) uint usampler2DMSArray;",
         "const float PI = 3.1415926535;", "vec2 mod(vec2 x, float y) { return mod(x, vec2(y)); }"})
    EXPECT_EQ(lines_starting(text, line).size(), 1u) << line;
  EXPECT_LT(text.find(typedefs.back()), text.find("const float PI"));
  EXPECT_LT(text.find("const float PI"), text.find("// BEGIN BUILTIN FUNCTIONS"));
}

TEST(BuiltinText, OpensSixStageSectionsInOrderAfterTheFunctions) {
  std::string text = builtin_text();
  std::vector<std::string> want = {"vertex", "tess_control", "tess_eval", "geometry", "fragment", "compute"};
  std::vector<std::string> got;
  for (const std::string &line : lines_starting(text, "#pragma QEL stage("))
    got.push_back(line.substr(18, line.size() - 19));
  EXPECT_EQ(got, want);
  EXPECT_LT(text.find("// END BUILTIN FUNCTIONS"), text.find("#pragma QEL stage(vertex)"));
  std::size_t fragment = text.find("#pragma QEL stage(fragment)");
  EXPECT_LT(fragment, text.find("// BEGIN BUILTIN FRAGMENT FUNCTIONS"));
  EXPECT_LT(text.find("// END BUILTIN FRAGMENT FUNCTIONS"), text.find("in vec4 gl_FragCoord;"));
}

struct OverloadCount {
  const char *stage;
  const char *name;
  std::size_t count;
};

// Counted by hand from the families: F is four types, I and U four each, vecN three,
// nine matrix shapes, fifteen float and eighteen integer sampled and nine storage image
// types; the integer ones are the float ones without the six depth-compare types, twice.
const OverloadCount overload_counts[] = {
  {"shared", "sin", 4}, {"shared", "atan", 8}, {"shared", "abs", 8}, {"shared", "sign", 8},
  {"shared", "mod", 7}, {"shared", "min", 21}, {"shared", "max", 21}, {"shared", "clamp", 21},
  {"shared", "mix", 19}, {"shared", "step", 7}, {"shared", "smoothstep", 7}, {"shared", "isnan", 4},
  {"shared", "fma", 4}, {"shared", "length", 4}, {"shared", "cross", 1}, {"shared", "refract", 4},
  {"shared", "matrixCompMult", 9}, {"shared", "outerProduct", 9}, {"shared", "transpose", 9},
  {"shared", "determinant", 3}, {"shared", "inverse", 3}, {"shared", "lessThan", 9}, {"shared", "notEqual", 9},
  {"shared", "any", 3}, {"shared", "not", 3}, {"shared", "bitfieldExtract", 8}, {"shared", "bitfieldInsert", 8},
  {"shared", "bitCount", 8}, {"shared", "findMSB", 8}, {"shared", "textureSize", 33},
  {"shared", "textureQueryLod", 27}, {"shared", "textureQueryLevels", 27}, {"shared", "textureSamples", 6},
  {"shared", "texture", 27}, {"shared", "textureLod", 21}, {"shared", "texelFetch", 21},
  {"shared", "imageSize", 9}, {"shared", "imageSamples", 2}, {"shared", "imageLoad", 9},
  {"shared", "imageStore", 9}, {"geometry", "EmitVertex", 1}, {"geometry", "EndPrimitive", 1},
  {"fragment", "dFdx", 4}, {"fragment", "fwidthCoarse", 4}, {"fragment", "interpolateAtOffset", 4},
  {"vertex", "dFdx", 0},
};

TEST(BuiltinText, HoldsOnePrototypePerOverload) {
  auto sections = QelTest::read_builtin_text(builtin_text());
  for (const auto &c : overload_counts) {
    const auto &functions = sections[c.stage].functions;
    auto n = std::count_if(functions.begin(), functions.end(), [&](const auto &f) { return f.name == c.name; });
    EXPECT_EQ(static_cast<std::size_t>(n), c.count) << c.stage << " " << c.name;
  }
  // Two matrix families whose result shape is easy to get wrong.
  std::string text = builtin_text();
  EXPECT_EQ(lines_starting(text, "mat2x3 outerProduct(vec3 c, vec2 r);").size(), 1u);
  EXPECT_EQ(lines_starting(text, "mat3x2 transpose(mat2x3 m);").size(), 1u);
  EXPECT_EQ(lines_starting(text, "ivec2 textureSize(sampler2DMS sampler);").size(), 1u);
  EXPECT_EQ(lines_starting(text, "uvec4 texelFetch(usampler2DMSArray sampler, ivec3 P, int sample);").size(), 1u);
  EXPECT_EQ(lines_starting(text, "ivec4 texture(isamplerCubeArray sampler, vec4 P);").size(), 1u);
}

struct StageVariables {
  const char *stage;
  std::vector<std::string> names;
};

const StageVariables stage_variables[] = {
  {"vertex", {"gl_VertexID", "gl_InstanceID", "gl_Position", "gl_PointSize", "gl_ClipDistance"}},
  {"tess_control", {"gl_Position", "gl_PointSize", "gl_ClipDistance", "gl_PatchVerticesIn", "gl_PrimitiveID",
                    "gl_InvocationID", "gl_Position", "gl_PointSize", "gl_ClipDistance", "gl_TessLevelOuter",
                    "gl_TessLevelInner"}},
  {"tess_eval", {"gl_Position", "gl_PointSize", "gl_ClipDistance", "gl_PatchVerticesIn", "gl_PrimitiveID",
                 "gl_TessCoord", "gl_TessLevelOuter", "gl_TessLevelInner", "gl_Position", "gl_PointSize",
                 "gl_ClipDistance"}},
  {"geometry", {"gl_Position", "gl_PointSize", "gl_ClipDistance", "gl_PrimitiveIDIn", "gl_InvocationID",
                "gl_Position", "gl_PointSize", "gl_ClipDistance", "gl_PrimitiveID", "gl_Layer"}},
  {"fragment", {"gl_FragCoord", "gl_FrontFacing", "gl_ClipDistance", "gl_PointCoord", "gl_PrimitiveID",
                "gl_SampleID", "gl_SamplePosition", "gl_Layer", "gl_FragDepth"}},
  {"compute", {"gl_NumWorkGroups", "gl_WorkGroupID", "gl_LocalInvocationID", "gl_GlobalInvocationID",
               "gl_LocalInvocationIndex"}},
};

TEST(BuiltinText, DeclaresEachStagesVariables) {
  auto sections = QelTest::read_builtin_text(builtin_text());
  EXPECT_TRUE(sections["shared"].variables.empty());
  for (const auto &c : stage_variables) {
    std::vector<std::string> names;
    for (const auto &v : sections[c.stage].variables)
      names.push_back(v.name);
    EXPECT_EQ(names, c.names) << c.stage;
  }
}

}  // namespace

}  // namespace builtin_text_test
}  // namespace
