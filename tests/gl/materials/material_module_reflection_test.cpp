// What the material and lighting modules declare, read back from the reflection of their
// SPIR-V: blocks with their members' names and types, the descriptor set of each block
// and sampler, push constants, vertex inputs by location and the specialisation constants.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/core/spirv_module.h"
#include "tests/gl/support/module_reflection.h"

namespace {
namespace material_module_reflection_test {

using namespace Qel::GL;
using QelTest::constants;
using QelTest::declarations;
using QelTest::listed;

namespace {

// The declarations of the library, one line each as declarations() writes them.
const std::string object_transform =
    "push_constant block ObjectTransform { world_obj_matrix: mat4; world_obj_normal_matrix: mat3; }";
// Each string must equal what declarations() produces, because the test compares whole lines as
// set members. A change in spacing, member order or type spelling fails every case that includes
// it.
const std::string camera_transform = "set 0 block CameraTransform { eye_world_matrix: mat4; world_eye_matrix: mat4; "
                                     "clip_eye_matrix: mat4; eye_clip_matrix: mat4; }";
// A struct member shows its type name, then its own members in braces, then the array size after
// the closing brace. Here that is six LightSourceParameters.
const std::string lighting = "set 0 block Lighting { light_sources: LightSourceParameters { position: vec4; color: "
                             "vec3; type: int; attenuation: vec3; }[6]; ambient_color: vec4; fog_color: vec4; "
                             "fog_density: float; }";
// The array suffix follows the type both for the struct array and for a plain matrix array, as in
// mat4[24].
const std::string shadow_map = "set 0 block ShadowMap { shadows: ShadowParameters { type: int; darkness: float; "
                               "matrix_index: int; region: vec4; bias: vec2; }[6]; shd_world_matrix: mat4[24]; }";
const std::string env_map = "set 0 block EnvMap { env_world_matrix: mat4; world_env_matrix: mat4; "
                            "env_projection_matrix: mat4; env_projection_inverse: mat4; }";
// Unlike the lines above, this has no set and ends in ';'. It is a member that is spliced into
// each material block below, not a top-level declaration.
const std::string alpha_cutoff = "alpha_cutoff: AlphaCutoffParams { cutoff: float; feather: float; };";

// lines is taken by value, so the shared vectors are never changed and calls can nest. For
// example, with(with(lit, vertex_inputs), {...}) yields lit's eight lines, then the five inputs,
// then the extras.
std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string> &more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Locations are not contiguous: 1, 4 and 5 belong to inputs that only some modules read.
// instance_transform is an array of three vec4, so under GLSL rules it fills locations 13 to 15
// but appears as a single line.
const std::vector<std::string> vertex_inputs = {"location 0 in vec4 vertex", "location 2 in vec3 normal",
                                                "location 3 in vec3 tangent", "location 6 in vec4 texcoord",
                                                "location 13 in vec4 instance_transform[3]"};
// normal_map is kept last so that splat_lit can drop it by shortening the range by one, as in
// lit.end() - 1.
const std::vector<std::string> lit = {object_transform,
                                      camera_transform,
                                      lighting,
                                      shadow_map,
                                      env_map,
                                      "set 0 sampler2DShadow shadow_map",
                                      "set 0 samplerCube environment_map",
                                      "set 1 sampler2D normal_map"};

// Splat blends its normals from an array and has no alpha cutoff: what it leaves unused the
// compiler drops, as it does the shadow constant unlit never reads.
const std::vector<std::string> splat_lit(lit.begin(), lit.end() - 1);

// module is the file name to import. Both lists are turned into std::set before comparison, so
// their order and any duplicates do not matter.
struct ModuleCase {
  const char *module;
  std::vector<std::string> declarations;
  std::vector<std::string> constants;
};

// Each constant is written as type, name and default value. Every default listed in this file is
// 0.
const std::vector<std::string> common_constants = {"bool use_instancing = 0", "bool use_normal_map = 0",
                                                   "bool use_alpha_cutoff = 0", "bool use_shadow_map = 0"};
// pbr_material and splat share these seven constants. Splat joins them with only three of the
// common ones and has no use_alpha_cutoff.
const std::vector<std::string> pbr_constants = {"bool use_base_color_map = 0", "bool use_metalness_map = 0",
                                                "bool use_roughness_map = 0",  "bool use_occlusion_map = 0",
                                                "bool use_emission = 0",       "bool use_emission_map = 0",
                                                "bool use_image_based_lighting = 0"};

// Unlit has no ShadowMap, EnvMap or lit samplers but adds the color input at location 1. Splat
// uses splat_lit and adds group and weight at 4 and 5. The two occluder modules are expected to
// reflect identically.
const ModuleCase module_cases[] = {
    {"phong.glsl",
     with(with(lit, vertex_inputs),
          {"set 1 block BasicMaterial { basic_material: BasicMaterialParameters { diffuse: vec4; specular: vec4; "
           "emission: vec4; shininess: float; reflectivity: float; }; " +
               alpha_cutoff + " }",
           "set 1 sampler2D diffuse_map", "set 1 sampler2D specular_map", "set 1 sampler2D shininess_map",
           "set 1 sampler2D emission_map", "set 1 sampler2D reflectivity_map"}),
     with(common_constants,
          {"bool use_diffuse_map = 0", "bool use_specular = 0", "bool use_specular_map = 0",
           "bool use_shininess_map = 0", "bool use_emission = 0", "bool use_emission_map = 0",
           "bool use_reflectivity = 0", "bool use_reflectivity_map = 0"})},
    {"pbr_material.glsl",
     with(with(lit, vertex_inputs),
          {"set 1 block PbrMaterial { pbr_material: PbrMaterialParameters { base_color: vec4; tint: vec4; emission: "
           "vec4; metalness: float; roughness: float; }; " +
               alpha_cutoff + " }",
           "set 0 samplerCube irradiance_map", "set 1 sampler2D fresnel_lookup", "set 1 sampler2D base_color_map",
           "set 1 sampler2D metalness_map", "set 1 sampler2D roughness_map", "set 1 sampler2D occlusion_map",
           "set 1 sampler2D emission_map"}),
     with(common_constants, pbr_constants)},
    {"unlit.glsl",
     with(vertex_inputs, {object_transform, camera_transform, lighting, "location 1 in vec4 color",
                          "set 1 block UnlitMaterial { unlit_material: UnlitMaterialParameters { color: vec4; }; " +
                              alpha_cutoff + " }",
                          "set 1 sampler2D color_tex"}),
     {"bool use_instancing = 0", "bool use_normal_map = 0", "bool use_alpha_cutoff = 0", "bool use_texture = 0",
      "bool use_vertex_color = 0", "bool use_fog = 0"}},
    {"splat.glsl",
     with(with(splat_lit, vertex_inputs),
          {"location 4 in uvec4 group", "location 5 in vec4 weight",
           "set 1 block SplatMaterial { splat_materials: SplatMaterialParameters { base_color: vec4; tint: vec4; "
           "emission: vec4; metalness: float; roughness: float; base_color_layer: int; normal_layer: int; "
           "metalness_layer: int; roughness_layer: int; occlusion_layer: int; emission_layer: int; }[128]; }",
           "set 0 samplerCube irradiance_map", "set 1 sampler2D fresnel_lookup",
           "set 1 sampler2DArray base_color_array", "set 1 sampler2DArray normal_array",
           "set 1 sampler2DArray metalness_array", "set 1 sampler2DArray roughness_array",
           "set 1 sampler2DArray occlusion_array", "set 1 sampler2DArray emission_array"}),
     with({"bool use_instancing = 0", "bool use_normal_map = 0", "bool use_shadow_map = 0"}, pbr_constants)},
    {"occluder.glsl",
     {object_transform, camera_transform, "location 0 in vec4 vertex", "location 6 in vec4 texcoord",
      "location 13 in vec4 instance_transform[3]", "set 1 block AlphaCutoff { alpha_cutoff: float; }",
      "set 1 sampler2D alpha_map"},
     {"bool use_alpha_cutoff = 0", "bool use_instancing = 0"}},
    {"occluder_thsm.glsl",
     {object_transform, camera_transform, "location 0 in vec4 vertex", "location 6 in vec4 texcoord",
      "location 13 in vec4 instance_transform[3]", "set 1 block AlphaCutoff { alpha_cutoff: float; }",
      "set 1 sampler2D alpha_map"},
     {"bool use_alpha_cutoff = 0", "bool use_instancing = 0"}},
};

}  // namespace

TEST(MaterialModuleReflection, EachModuleDeclaresItsBlocksSamplersInputsAndConstants) {
  // SCOPED_TRACE tags any failure with the module name, since one test covers all six modules.
  for (const ModuleCase &c : module_cases) {
    SCOPED_TRACE(c.module);
    const std::string name = c.module;
    // The import takes the file name up to its first dot, so "pbr_material.glsl" becomes "import
    // pbr_material;". A name without a dot would make find return npos, and substr would keep the
    // whole name.
    const SpirVModule module = QelTest::compile_to_spirv("import " + name.substr(0, name.find('.')) + ";\n");
    const std::set<std::string> found = declarations(module);
    // listed(found) is streamed into the failure message so the actual lines can be compared with
    // the expected set.
    EXPECT_EQ(found, std::set<std::string>(c.declarations.begin(), c.declarations.end())) << listed(found);
    const std::set<std::string> constant_names = constants(module);
    // Constants are checked separately from declarations, again as a set, so a missing or extra
    // flag fails even when every block matches.
    EXPECT_EQ(constant_names, std::set<std::string>(c.constants.begin(), c.constants.end())) << listed(constant_names);
  }
}

// The interface's inputs, each read by a module of the test's own.
TEST(MaterialModuleReflection, TheInterfaceHasEveryVertexInputAtItsLocation) {
  // Each input and block member is summed into gl_Position so that none is unused. Per the splat
  // comment above, unused declarations are dropped from the SPIR-V. The uvec4 group is converted
  // with vec4(), and the vec3 values are widened with a 0.0 w.
  const SpirVModule module = QelTest::compile_to_spirv("import qel_interface;\n"
                                     "#pragma QEL stage(vertex)\n"
                                     "void main()\n"
                                     "{\n"
                                     "  gl_Position = vertex+color+vec4(normal+tangent, 0.0)+vec4(group)+weight+texcoord"
                                     "+texcoord1+texcoord2+texcoord3+instance_transform[0]+instance_transform[2]"
                                     "+world_obj_matrix[0]+vec4(world_obj_normal_matrix[0], 0.0)+eye_clip_matrix[0];\n"
                                     "}\n");
  // Reading eye_clip_matrix alone still yields the whole CameraTransform block with all four
  // members. Locations 10 to 12 are absent between texcoord3 at 9 and instance_transform at 13.
  // The array keeps [3] even though only elements 0 and 2 are read.
  const std::set<std::string> expected = {object_transform,
                                          camera_transform,
                                          "location 0 in vec4 vertex",
                                          "location 1 in vec4 color",
                                          "location 2 in vec3 normal",
                                          "location 3 in vec3 tangent",
                                          "location 4 in uvec4 group",
                                          "location 5 in vec4 weight",
                                          "location 6 in vec4 texcoord",
                                          "location 7 in vec4 texcoord1",
                                          "location 8 in vec4 texcoord2",
                                          "location 9 in vec4 texcoord3",
                                          "location 13 in vec4 instance_transform[3]"};
  const std::set<std::string> found = declarations(module);
  // A single set comparison checks both directions: a declaration missing from the module and one
  // the module has beyond this list both fail.
  EXPECT_EQ(found, expected) << listed(found);
}

}  // namespace material_module_reflection_test
}  // namespace
