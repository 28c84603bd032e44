/*
 * Checks the SPIR-V that SpirVGenerator writes for small multi-stage sources, mostly through
 * spirv_of and through spirv_instructions, which pulls out the instructions of one opcode. Those
 * instructions come back as operand words without the opcode word. That is why an entry point's
 * first word is its execution model and a decoration's second word is the decoration. The tests
 * cover what stages share (types, uniforms, samplers, specialization constants), what each
 * graphics API changes, capabilities, array strides, lookups of built-in names, and whether output
 * passes validate_spirv and comes out the same every time.
 */
#include "gl/glsl/spirv_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/module.h"
#include "tests/gl/glsl/spirv_helpers.h"

namespace {
namespace spirv_generator_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;

// Opcodes, capabilities and enumerants as SPIR-V's own tables number them.
constexpr std::uint32_t OpEntryPoint = 15, OpExecutionMode = 16, OpCapability = 17, OpTypeVector = 23,
                        OpTypeMatrix = 24, OpSpecConstant = 50, OpVariable = 59, OpDecorate = 71, OpISub = 130;
constexpr std::uint32_t SpecId = 1, ArrayStride = 6, BuiltIn = 11, NoPerspective = 13, Sample = 17;
constexpr std::uint32_t UniformConstant = 0, Uniform = 2;

const char two_stages[] =
    "layout(std140, binding=0) uniform Camera { mat4 projection; };\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) in vec4 position;\n"
    "layout(location=0) out vec4 tint;\n"
    "void main() { tint = position * 0.5; gl_Position = projection * position; }\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location=0) in vec4 tint;\n"
    "layout(location=0) out vec4 color;\n"
    "void main() { color = projection[0] + tint; }\n";

// Shorthand for the latest feature set of the API.
Features target(Qel::GL::GraphicsApi api) {
  return Features::latest(api);
}

// Counts the OpDecorate instructions whose decoration operand, the second word, equals decoration,
// whatever their target.
std::size_t count_decorations(const SpirVWords &words, std::uint32_t decoration) {
  auto decorations = spirv_instructions(words, OpDecorate);
  return static_cast<std::size_t>(
      std::count_if(decorations.begin(), decorations.end(), [&](const SpirVWords &d) { return d[1] == decoration; }));
}

// Two stages give two entry points in stage order. The capability list must hold exactly one
// instruction, with operand 1, rather than one per stage.
TEST(SpirVGenerator, WritesOneEntryPointPerStageAndTheShaderCapabilityOnce) {
  SpirVWords words = spirv_of(two_stages);
  auto entries = spirv_instructions(words, OpEntryPoint);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0][0], 0u);  // Vertex
  EXPECT_EQ(entries[1][0], 4u);  // Fragment
  for (const SpirVWords &entry : entries)
    EXPECT_EQ(entry[2], 0x6E69616Du);  // "main"
  EXPECT_EQ(spirv_instructions(words, OpCapability), std::vector<SpirVWords>{{1}});
}

TEST(SpirVGenerator, PutsTheOriginWhereTheApiHasIt) {
  struct Case {
    Qel::GL::GraphicsApi api;
    std::uint32_t origin;
  };
  // OriginLowerLeft 8, OriginUpperLeft 7.
  const Case cases[] = {{Qel::GL::OPENGL, 8}, {Qel::GL::OPENGL_ES, 8}, {Qel::GL::VULKAN, 7}};
  // Only one OpExecutionMode appears for the two stages, and its second word, the mode, must match
  // the API's origin.
  for (const auto &c : cases) {
    SpirVWords words = spirv_of(two_stages, target(c.api));
    auto modes = spirv_instructions(words, OpExecutionMode);
    ASSERT_EQ(modes.size(), 1u) << c.api;
    EXPECT_EQ(modes[0][1], c.origin) << c.api;
  }
}

TEST(SpirVGenerator, SharesTypesAndUniformsBetweenStages) {
  SpirVWords words = spirv_of(two_stages);
  // vec4 is the only vector, mat4 the only matrix, both used in both stages.
  EXPECT_EQ(spirv_instructions(words, OpTypeVector).size(), 1u);
  EXPECT_EQ(spirv_instructions(words, OpTypeMatrix).size(), 1u);
  // The storage class is the third word of OpVariable, so this count catches a uniform block
  // written once per stage.
  auto variables = spirv_instructions(words, OpVariable);
  EXPECT_EQ(std::count_if(variables.begin(), variables.end(), [](const SpirVWords &v) { return v[2] == Uniform; }),
            1);
}

TEST(SpirVGenerator, SharesASamplerUsedInBothStages) {
  const char source[] =
      "layout(binding=0) uniform sampler2D albedo;\n"
      "#pragma QEL stage(vertex)\n"
      "layout(location=0) in vec2 uv;\n"
      "void main() { gl_Position = texture(albedo, uv); }\n"
      "#pragma QEL stage(fragment)\n"
      "layout(location=0) out vec4 color;\n"
      "void main() { color = texture(albedo, vec2(0.5)); }\n";
  SpirVWords words = spirv_of(source);
  auto variables = spirv_instructions(words, OpVariable);
  // The sampler has UniformConstant storage and must exist exactly once. Its result id, the second
  // word, must then appear in each entry point's interface, which starts at word 4 after the
  // model, the function and the two words of "main".
  auto uniform = std::find_if(variables.begin(), variables.end(),
                              [](const SpirVWords &v) { return v[2] == UniformConstant; });
  ASSERT_NE(uniform, variables.end());
  EXPECT_EQ(std::count_if(variables.begin(), variables.end(),
                          [](const SpirVWords &v) { return v[2] == UniformConstant; }),
            1);
  // Both entry points list it.
  for (const SpirVWords &entry : spirv_instructions(words, OpEntryPoint))
    EXPECT_NE(std::find(entry.begin() + 4, entry.end(), (*uniform)[1]), entry.end());
  EXPECT_EQ(validate_spirv(words).text, "");
}

TEST(SpirVGenerator, SharesASpecializationConstantByItsId) {
  const char source[] =
      "#pragma QEL stage(vertex)\n"
      "layout(constant_id=3) const int k = 4;\n"
      "layout(location=0) out int value;\n"
      "void main() { value = k; gl_Position = vec4(0.0); }\n"
      "#pragma QEL stage(fragment)\n"
      "layout(constant_id=3) const int count = 4;\n"
      "layout(location=0) out int color;\n"
      "void main() { color = count; }\n";
  // Both stages use constant_id 3 under different names. They must collapse into one
  // OpSpecConstant with default value 4 and a single SpecId decoration on its id.
  SpirVWords words = spirv_of(source);
  auto constants = spirv_instructions(words, OpSpecConstant);
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants[0][2], 4u);
  auto decorations = spirv_instructions(words, OpDecorate);
  EXPECT_EQ(std::count(decorations.begin(), decorations.end(), SpirVWords{constants[0][1], SpecId, 3}), 1);
  EXPECT_EQ(validate_spirv(words).text, "");
}

TEST(SpirVGenerator, StridesArraysByTheirBlockLayout) {
  const char std140[] =
      "#pragma QEL stage(fragment)\n"
      "layout(std140, binding=0) uniform Weights { float weights[4]; };\n"
      "layout(location=0) out vec4 color;\n"
      "void main() { color = vec4(weights[1]); }\n";
  const char plain[] =
      "#pragma QEL stage(fragment)\n"
      "layout(location=0) out vec4 color;\n"
      "void main() {\n"
      "  float weights[2]; weights[0] = 1.0; weights[1] = 2.0;\n"
      "  color = vec4(weights[int(gl_FragCoord.x)]);\n"
      "}\n";
  struct Case {
    const char *source;
    std::uint32_t stride;
  };
  // The std140 block array must have a stride of 16 bytes per float, while the function-local
  // array gets 4. find_if checks only the first ArrayStride decoration, and each source declares
  // one array.
  for (const Case &c : {Case{std140, 16}, Case{plain, 4}}) {
    SpirVWords words = spirv_of(c.source);
    auto decorations = spirv_instructions(words, OpDecorate);
    auto stride = std::find_if(decorations.begin(), decorations.end(),
                               [](const SpirVWords &d) { return d[1] == ArrayStride; });
    ASSERT_NE(stride, decorations.end()) << c.source;
    EXPECT_EQ((*stride)[2], c.stride) << c.source;
    EXPECT_EQ(validate_spirv(words).text, "") << c.source;
  }
}

TEST(SpirVGenerator, DecoratesNoperspectiveAndSampleInputs) {
  const char source[] =
      "#pragma QEL stage(vertex)\n"
      "layout(location=0) in vec4 position;\n"
      "layout(location=0) noperspective out float depth;\n"
      "layout(location=1) sample out vec2 spot;\n"
      "void main() { depth = position.z; spot = position.xy; gl_Position = position; }\n"
      "#pragma QEL stage(fragment)\n"
      "layout(location=0) noperspective in float depth;\n"
      "layout(location=1) sample in vec2 spot;\n"
      "layout(location=0) out vec4 color;\n"
      "void main() { color = vec4(spot, depth, 1.0); }\n";
  // Both qualifiers are decorated on each side of the interface. The capability vector is compared
  // in order, so the extra capability must follow the first.
  SpirVWords words = spirv_of(source);
  // The vertex stage's output and the fragment stage's input.
  EXPECT_EQ(count_decorations(words, NoPerspective), 2u);
  EXPECT_EQ(count_decorations(words, Sample), 2u);
  // SampleRateShading
  EXPECT_EQ(spirv_instructions(words, OpCapability), (std::vector<SpirVWords>{{1}, {35}}));
  EXPECT_EQ(validate_spirv(words).text, "");
}

// The BuiltIn decorations of the words, in module order.
std::vector<std::uint32_t> builtins_of(const SpirVWords &words) {
  std::vector<std::uint32_t> builtins;
  for (const SpirVWords &decoration : spirv_instructions(words, OpDecorate))
    if (decoration[1] == BuiltIn)
      builtins.push_back(decoration[2]);
  return builtins;
}

// gl_InstanceID is the only input, so the BuiltIn decorations listed are exactly the ones each API
// needs for it.
TEST(SpirVGenerator, WritesTheInstanceNumberAsTheApiHasIt) {
  const char source[] =
      "#pragma QEL stage(vertex)\n"
      "void main() { gl_Position = vec4(float(gl_InstanceID), 0.0, 0.0, 1.0); }\n";
  // OpenGL has InstanceId (6), which counts from zero whatever the draw's first instance.
  SpirVWords gl = spirv_of(source, target(Qel::GL::OPENGL));
  EXPECT_EQ(builtins_of(gl), (std::vector<std::uint32_t>{6}));
  EXPECT_EQ(spirv_instructions(gl, OpCapability), (std::vector<SpirVWords>{{1}}));
  EXPECT_EQ(spirv_instructions(gl, OpISub).size(), 0u);
  EXPECT_EQ(validate_spirv(gl, Qel::GL::OPENGL).text, "");
  // Vulkan has InstanceIndex (43), which counts from the first instance, and that first
  // instance as BaseInstance (4425) under DrawParameters (4427).
  SpirVWords vulkan = spirv_of(source, target(Qel::GL::VULKAN));
  // The order of the two BuiltIn decorations is also checked: InstanceIndex first, then
  // BaseInstance.
  EXPECT_EQ(builtins_of(vulkan), (std::vector<std::uint32_t>{43, 4425}));
  EXPECT_EQ(spirv_instructions(vulkan, OpCapability), (std::vector<SpirVWords>{{1}, {4427}}));
  EXPECT_EQ(spirv_instructions(vulkan, OpISub).size(), 1u);
  // Both input variables are in the entry point's interface.
  const std::vector<SpirVWords> entry_points = spirv_instructions(vulkan, OpEntryPoint);
  ASSERT_EQ(entry_points.size(), 1u);
  // Execution model, function, "main" in two words, then the interface.
  EXPECT_EQ(entry_points[0].size(), 4u + 3u);
  EXPECT_EQ(validate_spirv(vulkan, Qel::GL::VULKAN).text, "");
}

// A stage holding only float and one storage image type of the format.
SpirVWords image_module(const std::string &format) {
  // Builds the module by hand instead of parsing. The body's pointers take the raw declarations,
  // the image's base_type points at the same float declaration, and the float goes into the body
  // before the image that refers to it.
  Module module;
  Stage &stage = module.stages.emplace_back(Stage::FRAGMENT);
  auto *scalar = new BasicTypeDeclaration;
  scalar->name = "float";
  scalar->kind = BasicTypeDeclaration::FLOAT;
  scalar->size = 32;
  auto *image = new ImageTypeDeclaration;
  image->name = "image2D";
  image->base_type = scalar;
  image->format = format;
  stage.content.body.emplace_back(scalar);
  stage.content.body.emplace_back(image);
  SpirVGenerator generator;
  generator.apply(module, Features::latest(Qel::GL::VULKAN));
  return generator.get_code();
}

TEST(SpirVGenerator, AsksForExtendedFormatsOnlyWhereTheFormatNeedsThem) {
  // StorageImageExtendedFormats is 49.
  EXPECT_EQ(spirv_instructions(image_module("r8"), OpCapability), (std::vector<SpirVWords>{{1}, {49}}));
  EXPECT_EQ(spirv_instructions(image_module("rgba8"), OpCapability), (std::vector<SpirVWords>{{1}}));
  // The generator rejects rgb8, so apply throws std::invalid_argument out through image_module.
  EXPECT_THROW(image_module("rgb8"), std::invalid_argument);
}

TEST(SpirVGenerator, GivesTheSameWordsTwiceAndBoundsTheIds) {
  SpirVWords words = spirv_of(two_stages);
  EXPECT_EQ(spirv_of(two_stages), words);
  // Every result id is declared by some OpName here; the highest of them is bound - 1.
  std::uint32_t highest = 0;
  // Opcode 5 is OpName, and its first operand is the id it names.
  for (const SpirVWords &name : spirv_instructions(words, 5))
    highest = std::max(highest, name[0]);
  for (const SpirVWords &variable : spirv_instructions(words, OpVariable))
    highest = std::max(highest, variable[1]);
  // Word 3 of the SPIR-V header is the id bound, so every id used must be below it.
  EXPECT_LT(highest, words[3]);
  std::string text = disassemble_spirv(words);
  // The disassembly must define id bound - 1 and must never mention the bound itself, so the bound
  // is exactly one past the highest id.
  EXPECT_NE(text.find("%" + std::to_string(words[3] - 1) + " = "), std::string::npos);
  EXPECT_EQ(text.find("%" + std::to_string(words[3]) + " "), std::string::npos);
}

TEST(SpirVGenerator, LooksUpNamesItKnows) {
  // Each lookup is pinned to a fixed number. Unknown names, and "shared" as an interface storage,
  // throw std::invalid_argument.
  EXPECT_EQ(SpirVGenerator::get_builtin_semantic("gl_SampleID"), 18u);
  EXPECT_EQ(SpirVGenerator::get_builtin_semantic("gl_PrimitiveIDIn"), 7u);
  EXPECT_EQ(SpirVGenerator::get_interface_storage("buffer", false), 12u);
  EXPECT_EQ(SpirVGenerator::get_interface_storage("uniform", true), 2u);
  EXPECT_EQ(SpirVGenerator::get_format("r16f"), 9u);
  EXPECT_THROW(SpirVGenerator::get_builtin_semantic("gl_Foo"), std::invalid_argument);
  EXPECT_THROW(SpirVGenerator::get_interface_storage("shared", false), std::invalid_argument);
}

}  // namespace

namespace {

TEST(SpirVGenerator, IsReachedThroughTheCompilerOnlyAfterACompile) {
  Compiler compiler(Features::latest(Qel::GL::VULKAN));
  compiler.set_source(two_stages, "main");
  // Calling get_combined_spirv before compile must throw std::logic_error with the method's name
  // as its message. After compile(SPIRV) it must equal what spirv_of gives for the same source.
  try {
    compiler.get_combined_spirv();
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error &error) {
    EXPECT_STREQ(error.what(), "Compiler::get_combined_spirv");
  }
  compiler.compile(Compiler::SPIRV);
  EXPECT_EQ(compiler.get_combined_spirv(), spirv_of(two_stages));
}

}  // namespace

// Where GLSL lets a scalar stand for a vector, the extended instruction gets the scalar
// widened to the result's type; refract's ratio stays a scalar.
TEST(SpirVGenerator, ScalarArgumentsOfVectorBuiltinsAreWidened) {
  // Each call mixes vec4 operands with the float t or a literal; the last call clamps an ivec4
  // between int scalars.
  for (const char *call : {"mix(a, b, t)", "clamp(a, t, 1.0)", "min(a, t)", "max(a, t)", "step(t, a)",
                           "smoothstep(0.0, t, a)", "refract(a, b, t)", "vec4(clamp(ivec4(a), 0, 3))"}) {
    SCOPED_TRACE(call);
    const std::string source = std::string("layout(push_constant) uniform Values { vec4 a; vec4 b; float t; };\n"
                                           "#pragma QEL stage(fragment)\n"
                                           "layout(location=0) out vec4 color;\n"
                                           "void main() { color = ") +
                               call + "; }\n";
    // An empty validator text means the module passed validation.
    EXPECT_EQ(validate_spirv(spirv_of(source)).text, "");
  }
}

}  // namespace spirv_generator_test
}  // namespace
