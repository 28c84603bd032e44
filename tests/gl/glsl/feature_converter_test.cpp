// The capability checks of the feature converters and the structural conversion. Each
// construct expects the GLSL and GLSL ES versions and extensions that introduced it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gl/glsl/feature_converter.h"
#include "gl/glsl/resolve.h"
#include "gl/glsl/structural_feature_converter.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace feature_converter_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

// Runs one check on a fresh stage.
class CheckProbe : public FeatureConverter {
public:
  using Check = std::function<bool(CheckProbe &)>;

  // Hands the stage and target to the converter through apply, then runs the one check on this
  // probe and returns its answer; what the check records is read afterwards from
  // stage.required_features.
  bool run(Stage &stage, const Features &target, const Check &check) {
    apply(stage, target);
    return check(*this);
  }

  using FeatureConverter::supports_binding;
  using FeatureConverter::supports_centroid_sampling;
  using FeatureConverter::supports_explicit_attrib_location;
  using FeatureConverter::supports_interface_block_location;
  using FeatureConverter::supports_interface_blocks;
  using FeatureConverter::supports_interface_location;
  using FeatureConverter::supports_sample_sampling;
  using FeatureConverter::supports_stage;
  using FeatureConverter::supports_unified_interface_syntax;
  using FeatureConverter::supports_uniform_location;

private:
  // Empty, so the probe adds no conversion of its own; only the check under test acts.
  void visit_stage() override {}
};

// One capability check: the target API and GLSL version it runs against, the extension the target
// offers if any, and what the check must answer and record.
struct CheckCase {
  const char *name;
  CheckProbe::Check check;
  Qel::GL::GraphicsApi api;
  Version target;
  // Pointer to the Features flag the target offers; null when it offers none.
  bool Features::*offered;
  bool want;
  // The version the check must leave in stage.required_features, which need not be the target's:
  // "compute 4.30" runs against 4.50 and records 4.30.
  Version want_version;
  // The one extension flag expected to be set afterwards; every other flag of all_flags must stay
  // false, and null means none may be set.
  bool Features::*want_flag;
};

// Each check calls one of the protected checks made visible by the using declarations in
// CheckProbe; the interface block checks take the storage qualifier as text.
const CheckProbe::Check geometry = [](CheckProbe &p) { return p.supports_stage(Stage::GEOMETRY); };
const CheckProbe::Check compute = [](CheckProbe &p) { return p.supports_stage(Stage::COMPUTE); };
const CheckProbe::Check tess = [](CheckProbe &p) { return p.supports_stage(Stage::TESS_EVAL); };
const CheckProbe::Check fragment = [](CheckProbe &p) { return p.supports_stage(Stage::FRAGMENT); };
const CheckProbe::Check uniform_blocks = [](CheckProbe &p) { return p.supports_interface_blocks("uniform"); };
const CheckProbe::Check buffer_blocks = [](CheckProbe &p) { return p.supports_interface_blocks("buffer"); };
const CheckProbe::Check in_blocks = [](CheckProbe &p) { return p.supports_interface_blocks("in"); };
const CheckProbe::Check attrib_location = [](CheckProbe &p) { return p.supports_explicit_attrib_location(); };
const CheckProbe::Check interface_location = [](CheckProbe &p) { return p.supports_interface_location(); };
const CheckProbe::Check centroid = [](CheckProbe &p) { return p.supports_centroid_sampling(); };
const CheckProbe::Check sample = [](CheckProbe &p) { return p.supports_sample_sampling(); };
const CheckProbe::Check uniform_location = [](CheckProbe &p) { return p.supports_uniform_location(); };
const CheckProbe::Check binding = [](CheckProbe &p) { return p.supports_binding(); };
const CheckProbe::Check block_location = [](CheckProbe &p) { return p.supports_interface_block_location(); };
const CheckProbe::Check unified = [](CheckProbe &p) { return p.supports_unified_interface_syntax(); };

constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;

// Reading a row: "geometry 1.40" runs on desktop 1.40 with nothing offered, is refused and records
// 1.10 with no flag, while at 1.50 it passes and records 1.50. Each refused GLSL ES row records
// 1.00. "attrib location 1.20 arb" offers the extension but is still refused, records 1.10 and
// sets no flag.
const CheckCase check_cases[] = {
    {"geometry 1.40", geometry, GL, {1, 40}, nullptr, false, {1, 10}, nullptr},
    {"geometry 1.50", geometry, GL, {1, 50}, nullptr, true, {1, 50}, nullptr},
    {"geometry es 3.10", geometry, ES, {3, 10}, nullptr, false, {1, 0}, nullptr},
    {"geometry es 3.20", geometry, ES, {3, 20}, nullptr, true, {3, 20}, nullptr},
    {"compute 4.30", compute, GL, {4, 50}, nullptr, true, {4, 30}, nullptr},
    {"compute es 3.10", compute, ES, {3, 10}, nullptr, true, {3, 10}, nullptr},
    {"tessellation 3.30", tess, GL, {3, 30}, nullptr, false, {1, 10}, nullptr},
    {"fragment", fragment, GL, {1, 10}, nullptr, true, {1, 10}, nullptr},
    {"uniform blocks 1.30", uniform_blocks, GL, {1, 30}, nullptr, false, {1, 10}, nullptr},
    {"uniform blocks 1.30 arb", uniform_blocks, GL, {1, 30}, &Features::arb_uniform_buffer_object, true, {1, 10},
     &Features::arb_uniform_buffer_object},
    {"uniform blocks 1.50", uniform_blocks, GL, {1, 50}, nullptr, true, {1, 50}, nullptr},
    {"uniform blocks es 3.00", uniform_blocks, ES, {3, 0}, nullptr, true, {3, 0}, nullptr},
    {"buffer blocks 4.20 arb", buffer_blocks, GL, {4, 20}, &Features::arb_shader_storage_buffer_object, true,
     {1, 10}, &Features::arb_shader_storage_buffer_object},
    {"buffer blocks es 3.00", buffer_blocks, ES, {3, 0}, nullptr, false, {1, 0}, nullptr},
    {"in blocks 1.50", in_blocks, GL, {1, 50}, nullptr, true, {1, 50}, nullptr},
    {"in blocks es 3.10", in_blocks, ES, {3, 10}, nullptr, false, {1, 0}, nullptr},
    {"attrib location 3.30", attrib_location, GL, {3, 30}, nullptr, true, {3, 30}, nullptr},
    // The extension needs 1.30, asked for even when it is not offered.
    {"attrib location 1.50", attrib_location, GL, {1, 50}, nullptr, false, {1, 30}, nullptr},
    {"attrib location 1.50 arb", attrib_location, GL, {1, 50}, &Features::arb_explicit_attrib_location, true,
     {1, 30}, &Features::arb_explicit_attrib_location},
    {"attrib location 1.20 arb", attrib_location, GL, {1, 20}, &Features::arb_explicit_attrib_location, false,
     {1, 10}, nullptr},
    {"attrib location es 3.00", attrib_location, ES, {3, 0}, nullptr, true, {3, 0}, nullptr},
    {"interface location 4.00 arb", interface_location, GL, {4, 0}, &Features::arb_separate_shader_objects,
     true, {1, 10}, &Features::arb_separate_shader_objects},
    // Extensions stand in for desktop versions only.
    {"interface location es 3.00 arb", interface_location, ES, {3, 0}, &Features::arb_separate_shader_objects,
     false, {1, 0}, nullptr},
    {"centroid 1.10", centroid, GL, {1, 10}, nullptr, false, {1, 10}, nullptr},
    {"centroid 1.20", centroid, GL, {1, 20}, nullptr, true, {1, 20}, nullptr},
    {"centroid 1.10 gpu4", centroid, GL, {1, 10}, &Features::ext_gpu_shader4, true, {1, 10},
     &Features::ext_gpu_shader4},
    {"sample 4.00", sample, GL, {4, 0}, nullptr, true, {4, 0}, nullptr},
    {"sample es 3.10", sample, ES, {3, 10}, nullptr, false, {1, 0}, nullptr},
    {"uniform location 4.30", uniform_location, GL, {4, 30}, nullptr, true, {4, 30}, nullptr},
    {"uniform location es 3.10", uniform_location, ES, {3, 10}, nullptr, true, {3, 10}, nullptr},
    {"binding 4.10", binding, GL, {4, 10}, nullptr, false, {1, 10}, nullptr},
    {"binding 4.20", binding, GL, {4, 20}, nullptr, true, {4, 20}, nullptr},
    {"binding es 3.10", binding, ES, {3, 10}, nullptr, true, {3, 10}, nullptr},
    {"block location 4.40", block_location, GL, {4, 40}, nullptr, true, {4, 40}, nullptr},
    {"block location es 3.20", block_location, ES, {3, 20}, nullptr, true, {3, 20}, nullptr},
    {"unified 1.20", unified, GL, {1, 20}, nullptr, false, {1, 10}, nullptr},
    {"unified es 3.00", unified, ES, {3, 0}, nullptr, true, {3, 0}, nullptr},
};

// The nine extension flags checked after each row; member pointers compare equal only for the same
// member, so at most the wanted flag may be true.
const bool Features::*const all_flags[] = {
    &Features::arb_enhanced_layouts, &Features::arb_explicit_attrib_location,
    &Features::arb_explicit_uniform_location, &Features::arb_gpu_shader5,
    &Features::arb_separate_shader_objects, &Features::arb_uniform_buffer_object,
    &Features::arb_shader_storage_buffer_object, &Features::ext_gpu_shader4, &Features::ext_texture_array};

TEST(FeatureConverter, ChecksRecordTheVersionAndExtensionsTheyNeed) {
  for (const CheckCase &c : check_cases) {
    Features target;
    target.target_api = c.api;
    target.glsl_version = c.target;
    // target.*c.offered sets the member the row names on this Features object.
    if (c.offered)
      target.*c.offered = true;
    Stage stage(Stage::VERTEX);
    // The required features carry the same API as the target.
    stage.required_features.target_api = c.api;
    // A fresh probe for each row, so nothing from an earlier check stays in the converter.
    EXPECT_EQ(CheckProbe().run(stage, target, c.check), c.want) << c.name;
    EXPECT_EQ(stage.required_features.glsl_version, c.want_version) << c.name;
    for (const bool Features::*flag : all_flags)
      EXPECT_EQ(stage.required_features.*flag, flag == c.want_flag) << c.name;
  }
}

// 3.30 is already required and lies above the 1.50 a geometry stage needs; the check passes and
// leaves 3.30, so it does not lower it here.
TEST(FeatureConverter, KeepsARequiredVersionAlreadySet) {
  Features target;
  target.glsl_version = {4, 50};
  Stage stage(Stage::VERTEX);
  stage.required_features.glsl_version = {3, 30};
  EXPECT_TRUE(CheckProbe().run(stage, target, geometry));
  EXPECT_EQ(stage.required_features.glsl_version, Version(3, 30));
}

// The stage after the structural conversion for the target and the resolution that
// follows it, and its diagnostics' messages.
struct Converted {
  // Builds the module for the target's API, converts the stage of the given type, resolves only
  // variables and functions, then keeps the GLSL text, every diagnostic's message followed by a
  // newline, and the features the stage now requires. An empty errors string means no diagnostics.
  Converted(const std::string &source, Stage::Type type, Features target) : prepared(source, target.target_api) {
    Stage &stage = prepared.stage(type);
    StructuralFeatureConverter().apply(stage, target);
    resolve(stage, RESOLVE_VARIABLES | RESOLVE_FUNCTIONS);
    text = glsl(stage);
    for (const Diagnostic &diagnostic : stage.diagnostics)
      errors += diagnostic.message + "\n";
    required = stage.required_features;
  }

  // Owns the parsed module; text, errors and required are taken from its stage.
  PreparedModule prepared;
  std::string text;
  std::string errors;
  Features required;
};

// A desktop target at the given version, with one extension flag set when flag is given; the API
// is left as Features sets it.
Features desktop(Version version, bool Features::*flag = nullptr) {
  Features target;
  target.glsl_version = version;
  if (flag)
    target.*flag = true;
  return target;
}

// The same target moved to the GLSL ES API.
Features es(Version version) {
  Features target = desktop(version);
  target.target_api = Qel::GL::OPENGL_ES;
  return target;
}

const std::string geometry_source = R"(#pragma QEL stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main()
{
  EmitVertex();
}
)";

// At 1.40 the geometry stage is reported once and left as written, and the required version stays
// 1.10; at 1.50 there is no report and 1.50 is recorded.
TEST(StructuralFeatureConverter, ReportsAStageTheTargetLacksAndLeavesIt) {
  Converted old(geometry_source, Stage::GEOMETRY, desktop({1, 40}));
  EXPECT_EQ(old.errors, "Stage geometry is not supported\n");
  EXPECT_NE(old.text.find("layout(triangles) in;"), std::string::npos) << old.text;
  EXPECT_EQ(old.required.glsl_version, Version(1, 10));

  Converted current(geometry_source, Stage::GEOMETRY, desktop({1, 50}));
  EXPECT_EQ(current.errors, "");
  EXPECT_EQ(current.required.glsl_version, Version(1, 50));
}

const std::string uniform_block_source = R"(#pragma QEL stage(vertex)
uniform Transform
{
  mat4 projection;
  vec4 offset;
};
void main()
{
  gl_Position = projection*offset;
}
)";

// On desktop 1.30, and in GLSL ES 1.00, the unnamed block's members become plain uniforms with the
// same names, so main's reads of projection and offset need no change.
TEST(StructuralFeatureConverter, FlattensAnUnnamedBlockTheTargetLacks) {
  Converted flat(uniform_block_source, Stage::VERTEX, desktop({1, 30}));
  EXPECT_EQ(flat.errors, "");
  EXPECT_EQ(flat.text,
            "#version 130\n\n#line 3 1\nuniform mat4 projection;\nuniform vec4 offset;\n\n"
            "void main()\n{\n  gl_Position = projection*offset;\n}");
  Converted gles(uniform_block_source, Stage::VERTEX, es({1, 0}));
  EXPECT_NE(gles.text.find("\nuniform mat4 projection;\nuniform vec4 offset;\n"), std::string::npos) << gles.text;
}

// With ARB_uniform_buffer_object offered at 1.30 the block stays and the extension is recorded; at
// 1.50 it stays as core syntax, with no extension and 1.50 recorded.
TEST(StructuralFeatureConverter, KeepsABlockTheTargetHas) {
  Converted arb(uniform_block_source, Stage::VERTEX, desktop({1, 30}, &Features::arb_uniform_buffer_object));
  EXPECT_TRUE(arb.required.arb_uniform_buffer_object);
  EXPECT_NE(arb.text.find("uniform Transform\n{\n  mat4 projection;\n  vec4 offset;\n};"), std::string::npos)
      << arb.text;
  Converted core(uniform_block_source, Stage::VERTEX, desktop({1, 50}));
  EXPECT_FALSE(core.required.arb_uniform_buffer_object);
  EXPECT_EQ(core.required.glsl_version, Version(1, 50));
  EXPECT_NE(core.text.find("uniform Transform\n"), std::string::npos) << core.text;
}

// At 1.30 each block with an instance name gets its own message, the push_constant one included,
// and keeps its text.
TEST(StructuralFeatureConverter, ReportsANamedInstanceItCannotKeep) {
  const std::string source = R"(#pragma QEL stage(vertex)
uniform Transform
{
  mat4 projection;
} transform;
layout(push_constant) uniform Push
{
  vec4 offset;
} push;
)";
  Converted named(source, Stage::VERTEX, desktop({1, 30}));
  EXPECT_EQ(named.errors,
            "ARB_uniform_buffer_object required for interface block instances\n"
            "ARB_uniform_buffer_object required for interface block instances\n");
  EXPECT_NE(named.text.find("} transform;"), std::string::npos) << named.text;
}

// A desktop 4.50 target gets the push_constant block's member as a plain uniform, with version 150
// written rather than the target's 450; a Vulkan 4.60 target keeps the block.
TEST(StructuralFeatureConverter, FlattensAnUnnamedPushConstantBlockExceptForSpirv) {
  const std::string source = R"(#pragma QEL stage(vertex)
layout(push_constant) uniform Push
{
  vec4 offset;
};
)";
  Converted gl(source, Stage::VERTEX, desktop({4, 50}));
  EXPECT_EQ(gl.text, "#version 150\n\n#line 3 1\nuniform vec4 offset;");
  Features spirv = desktop({4, 60});
  spirv.target_api = Qel::GL::VULKAN;
  Converted kept(source, Stage::VERTEX, spirv);
  EXPECT_NE(kept.text.find("layout(push_constant) uniform Push\n"), std::string::npos) << kept.text;
}

const std::string fragment_output_source = R"(#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  color = vec4(1.0);
}
)";

TEST(StructuralFeatureConverter, WritesTheFragmentOutputToGlFragColorBefore130) {
  for (Features target : {desktop({1, 20}), es({1, 0})}) {
    Converted old(fragment_output_source, Stage::FRAGMENT, target);
    EXPECT_EQ(old.errors, "");
    EXPECT_EQ(old.text.substr(old.text.find("void")), "void main()\n{\n  gl_FragColor = vec4(1.0);\n}");
  }
  Converted current(fragment_output_source, Stage::FRAGMENT, desktop({1, 30}));
  EXPECT_NE(current.text.find("out vec4 color;"), std::string::npos) << current.text;
  EXPECT_EQ(current.required.glsl_version, Version(1, 30));
}

// A vec3 output maps to gl_FragColor.xyz, and a component write keeps its own swizzle on top of
// it: color.y becomes gl_FragColor.xyz.y.
TEST(StructuralFeatureConverter, WritesANarrowFragmentOutputToTheLeadingComponentsOfGlFragColor) {
  const std::string source = R"(#pragma QEL stage(fragment)
out vec3 color;
void main()
{
  color = vec3(1.0);
  color.y = color.x*0.5;
}
)";
  for (Features target : {desktop({1, 10}), es({1, 0})}) {
    Converted old(source, Stage::FRAGMENT, target);
    EXPECT_EQ(old.errors, "");
    EXPECT_EQ(old.text.substr(old.text.find("void")),
              "void main()\n{\n  gl_FragColor.xyz = vec3(1.0);\n  gl_FragColor.xyz.y = gl_FragColor.xyz.x*0.5;\n}");
  }
}

const std::string es_300_source = R"(#pragma QEL stage(vertex)
#version 300
void main()
{
  gl_Position = vec4(1.0);
}
)";

TEST(StructuralFeatureConverter, ReadsAnEsOnlyVersionAsTheDesktopVersionHoldingIt) {
  Converted desktop_330(es_300_source, Stage::VERTEX, desktop({4, 60}));
  EXPECT_EQ(desktop_330.errors, "");
  EXPECT_EQ(desktop_330.text.substr(0, 13), "#version 330\n");
  Converted desktop_150(es_300_source, Stage::VERTEX, desktop({1, 50}));
  EXPECT_EQ(desktop_150.errors, "Version 3.00 is above the target's 1.50\n");
  Converted gles(es_300_source, Stage::VERTEX, es({3, 0}));
  EXPECT_EQ(gles.text.substr(0, 16), "#version 300 es\n");
}

TEST(StructuralFeatureConverter, RefusesAnImageEsCannotBothReadAndWrite) {
  const std::string source = R"(#pragma QEL stage(compute)
layout(local_size_x=1) in;
layout(FORMAT) uniform image2D target;
void main()
{
  imageStore(target, ivec2(0), imageLoad(target, ivec2(1)));
}
)";
  // Puts the format in place of the six-letter FORMAT placeholder and returns the edited copy.
  auto with_format = [&](const std::string &format) {
    std::string text = source;
    return text.replace(text.find("FORMAT"), 6, format);
  };
  // GLSL ES 3.10 refuses rgba8 for an image that is both loaded and stored but accepts r32f;
  // desktop 4.30 accepts rgba8.
  Converted rgba8(with_format("rgba8"), Stage::COMPUTE, es({3, 10}));
  EXPECT_EQ(rgba8.errors, "Image format rgba8 is not supported for reading and writing\n");
  Converted r32f(with_format("r32f"), Stage::COMPUTE, es({3, 10}));
  EXPECT_EQ(r32f.errors, "");
  Converted desktop_rgba8(with_format("rgba8"), Stage::COMPUTE, desktop({4, 30}));
  EXPECT_EQ(desktop_rgba8.errors, "");
}

TEST(StructuralFeatureConverter, RefusesASecondFragmentOutputBefore130) {
  // At 1.20 a second fragment output is reported once, naming the extension it would need.
  Converted two("#pragma QEL stage(fragment)\nout vec4 color;\nout vec4 glow;\n", Stage::FRAGMENT, desktop({1, 20}));
  EXPECT_EQ(two.errors, "EXT_gpu_shader4 required for multiple fragment shader outputs\n");
}

// Parameters say "in" and "out" like the stage's interface, but are no part of it.
TEST(StructuralFeatureConverter, LeavesParametersOutOfTheStageInterface) {
  const std::string source = R"(#pragma QEL stage(fragment)
out vec4 color;
int twice(in int a, out int b)
{
  b = a;
  return a * 2;
}
void set(out float x)
{
  x = 1.0;
}
void main()
{
  int b;
  float x;
  set(x);
  color = vec4(float(twice(2, b)), x, 0.0, 1.0);
}
)";
  Converted current(source, Stage::FRAGMENT, desktop({4, 50}));
  EXPECT_EQ(current.errors, "");
  // No flat qualifier is written: an int fragment input would need one, so the int parameters a
  // and b were not taken as inputs.
  EXPECT_EQ(current.text.find("flat"), std::string::npos) << current.text;
  for (Features target : {desktop({1, 20}), es({1, 0})}) {
    Converted old(source, Stage::FRAGMENT, target);
    EXPECT_EQ(old.errors, "");
    // On old targets only color becomes gl_FragColor, while set keeps its out parameter.
    EXPECT_NE(old.text.find("void set(out float x)"), std::string::npos) << old.text;
    EXPECT_NE(old.text.find("gl_FragColor = vec4"), std::string::npos) << old.text;
  }
}

// One lookup: the stage and sampler it runs on, the unified call, the target, the call expected in
// its place, and whether ext_texture_array must be recorded.
struct TextureCase {
  // The old lookups with an explicit level exist in vertex stages only.
  Stage::Type stage;
  const char *declaration;
  const char *call;
  Features target;
  const char *want;
  bool requires_texture_array;
};

// Reading the rows: texture on a sampler2D becomes texture2D before 1.30 and stays from 1.30, and
// a shadow lookup takes .x of the old result. The last two rows rename a sampler2DArray lookup
// alike, but only the target offering EXT_texture_array records the extension.
const TextureCase texture_cases[] = {
    {Stage::FRAGMENT, "uniform sampler2D s;", "texture(s, vec2(0.0))", desktop({1, 20}), "texture2D(s, vec2(0.0))",
     false},
    {Stage::FRAGMENT, "uniform sampler2D s;", "texture(s, vec2(0.0))", desktop({1, 30}), "texture(s, vec2(0.0))",
     false},
    {Stage::VERTEX, "uniform sampler2D s;", "textureLod(s, vec2(0.0), 1.0)", es({1, 0}),
     "texture2DLod(s, vec2(0.0), 1.0)", false},
    // The old depth comparisons return a vec4 with the result in each component of it
    // (GLSL 1.20, 8.7; EXT_texture_array), the unified ones a float.
    {Stage::FRAGMENT, "uniform sampler2DShadow s;", "texture(s, vec3(0.0))", desktop({1, 20}),
     "shadow2D(s, vec3(0.0)).x", false},
    {Stage::FRAGMENT, "uniform sampler1DShadow s;", "texture(s, vec3(0.0))", desktop({1, 10}),
     "shadow1D(s, vec3(0.0)).x", false},
    {Stage::FRAGMENT, "uniform sampler2DArrayShadow s;", "texture(s, vec4(0.0))",
     desktop({1, 20}, &Features::ext_texture_array), "shadow2DArray(s, vec4(0.0)).x", true},
    {Stage::FRAGMENT, "uniform sampler2DShadow s;", "texture(s, vec3(0.0))", desktop({1, 30}),
     "texture(s, vec3(0.0))", false},
    {Stage::FRAGMENT, "uniform samplerCube s;", "texture(s, vec3(0.0))", desktop({1, 20}),
     "textureCube(s, vec3(0.0))", false},
    {Stage::VERTEX, "uniform sampler3D s;", "textureLod(s, vec3(0.0), 0.0)", desktop({1, 20}),
     "texture3DLod(s, vec3(0.0), 0.0)", false},
    {Stage::FRAGMENT, "uniform sampler2DArray s;", "texture(s, vec3(0.0))",
     desktop({1, 20}, &Features::ext_texture_array), "texture2DArray(s, vec3(0.0))", true},
    {Stage::FRAGMENT, "uniform sampler2DArray s;", "texture(s, vec3(0.0))", desktop({1, 20}),
     "texture2DArray(s, vec3(0.0))", false},
};

TEST(StructuralFeatureConverter, RenamesUnifiedTextureFunctionsForOldTargets) {
  for (const TextureCase &c : texture_cases) {
    // The lookup sits in a function f returning vec4(call), and the expected call is searched for
    // in the same place.
    std::string source = std::string("#pragma QEL stage(") + Stage::get_stage_name(c.stage) + ")\n" +
                         c.declaration + "\nvec4 f()\n{\n  return vec4(" + c.call + ");\n}\n";
    Converted converted(source, c.stage, c.target);
    EXPECT_NE(converted.text.find(std::string("return vec4(") + c.want + ");"), std::string::npos)
        << c.call << "\n" << converted.text;
    EXPECT_EQ(converted.required.ext_texture_array, c.requires_texture_array) << c.call;
  }
}

// An explicit level in a fragment stage is refused at desktop 1.20 and GLSL ES 1.00 with one
// message, and accepted at 1.30.
TEST(StructuralFeatureConverter, RefusesAnExplicitLevelInAFragmentStageBefore130) {
  const std::string source = "#pragma QEL stage(fragment)\nuniform sampler2D s;\nvec4 f()\n{\n"
                             "  return textureLod(s, vec2(0.0), 1.0);\n}\n";
  for (Features target : {desktop({1, 20}), es({1, 0})})
    EXPECT_EQ(Converted(source, Stage::FRAGMENT, target).errors, "Function textureLod is not supported\n");
  EXPECT_EQ(Converted(source, Stage::FRAGMENT, desktop({1, 30})).errors, "");
}

// A module function whose name starts with texture is called unchanged at 1.20.
TEST(StructuralFeatureConverter, NeverRenamesAFunctionOfTheModule) {
  const std::string source = R"(#pragma QEL stage(fragment)
uniform sampler2D s;
vec4 textureTwice(sampler2D t, vec2 p)
{
  return vec4(2.0);
}
vec4 f()
{
  return textureTwice(s, vec2(0.0));
}
)";
  Converted converted(source, Stage::FRAGMENT, desktop({1, 20}));
  EXPECT_NE(converted.text.find("return textureTwice(s, vec2(0.0));"), std::string::npos) << converted.text;
}

// Expected diagnostics text, required version and whether arb_gpu_shader5 is recorded, for one
// target.
struct BitfieldCase {
  Features target;
  const char *errors;
  Version version;
  bool gpu_shader5;
};

TEST(StructuralFeatureConverter, ChecksBitfieldReverse) {
  // A fragment stage: the vertex stage's gl_PerVertex block would ask for 1.50 of its own.
  const std::string source = "#pragma QEL stage(fragment)\nint f(int x)\n{\n  return bitfieldReverse(x);\n}\n";
  // Reading the rows: desktop 4.00 needs no extension and records 4.00; desktop 3.30 with
  // arb_gpu_shader5 offered records the extension and only 1.30; GLSL ES 3.10 passes, while 3.00
  // is reported and still records 3.00.
  const BitfieldCase cases[] = {
      {desktop({4, 0}), "", {4, 0}, false},
      // The built-in inputs ask for the unified interface syntax.
      {desktop({3, 30}, &Features::arb_gpu_shader5), "", {1, 30}, true},
      // GLSL ES has the bit functions from 3.10 on.
      {es({3, 10}), "", {3, 10}, false},
      {es({3, 0}), "Function bitfieldReverse is not supported\n", {3, 0}, false},
  };
  for (const BitfieldCase &c : cases) {
    Converted converted(source, Stage::FRAGMENT, c.target);
    // Each failure names the target's version.
    EXPECT_EQ(converted.errors, c.errors) << c.target.glsl_version;
    EXPECT_EQ(converted.required.glsl_version, c.version) << c.target.glsl_version;
    EXPECT_EQ(converted.required.arb_gpu_shader5, c.gpu_shader5) << c.target.glsl_version;
  }
}

}  // namespace

}  // namespace feature_converter_test
}  // namespace
