// What each built-in effect module declares, read back from the reflection of its SPIR-V:
// stages (with a geometry stage's primitives), blocks with their members, the set of
// each block and sampler, push constants, vertex inputs and fragment outputs. The four
// modules without a stage section are reflected through a module of the test's own that
// reads all they declare and calls every function they supply. Each module also builds
// for GLSL 4.50, passing glslangValidator and linking in the driver, and to SPIR-V that
// passes spirv-val for SPIR-V 1.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/spirv_module.h"
#include "gl/glsl/compiler.h"
#include "io/memory.h"
#include "tests/gl/effects/effects_helpers.h"
#include "tests/gl/support/module_reflection.h"
#include "tests/gl/support/module_validation.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shader_validation.h"

namespace {
namespace effect_module_reflection_test {

using namespace Qel::GL;

namespace {

// Each expected string must match what QelTest::declarations reports, character for character,
// because the test compares whole std::set values, so only the order of the lines can differ.
const std::string vertex_input = "location 0 in vec4 vertex";
const std::string cube_params = "set 0 block CubeParams { faces: mat3[6]; }";
// A push_constant block is reported without a set, unlike every other block and sampler here.
const std::string precalc_params = "push_constant block PrecalcParams { n_samples: int; roughness: float; }";
const std::string environment_map = "set 0 samplerCube environment_map";
// A struct member is reported with its own member list inline, as AtmosphericEvents is inside
// Atmosphere.
const std::string atmosphere =
    "set 2 block Atmosphere { events: AtmosphericEvents { rayleigh_scatter: vec3; mie_scatter: vec3; mie_absorb: "
    "vec3; ozone_absorb: vec3; }; rayleigh_density_decay: float; mie_density_decay: float; ozone_band_center: float; "
    "ozone_band_extent: float; planet_radius: float; atmosphere_thickness: float; ground_albedo: vec3; n_steps: int; }";
const std::string view = "set 2 block View { view_height: float; light_color: vec4; light_dir: vec3; }";
const std::string transmittance_lookup = "set 2 sampler2D transmittance_lookup";
const std::string bloom_params = "set 2 block BloomParams { factors: float[19]; size: int; strength: float; }";
const std::string bloom_per_pass = "set 2 block BloomPerPassParams { delta: vec2; }";
// The camera's matrices are in set 0, while the sky, bloom and occlusion blocks are in set 2.
const std::string camera_transform = "set 0 block CameraTransform { eye_world_matrix: mat4; world_eye_matrix: mat4; "
                                     "clip_eye_matrix: mat4; eye_clip_matrix: mat4; }";
const std::string occlusion_params =
    "set 2 block AmbientOcclusionParams { darkness: float; sample_points: vec3[128]; n_samples: int; "
    "occlusion_radius: float; edge_depth_threshold: float; }";

// The table mixes stage names with a geometry stage's primitive lines. The GLSL test counts only
// entries without a space, so these six entries count as three stages.
const std::vector<std::string> cube_stages = {"vertex", "geometry", "fragment", "geometry in triangles",
                                              "geometry out triangle_strip", "geometry out at most 18"};
const std::vector<std::string> flat_stages = {"vertex", "fragment"};

// One row per built-in module: the expected stages, declarations and fragment outputs of what
// `source` compiles to.
struct ModuleCase {
  // The module's file name: it labels failures, prefixes the test module's name and identifies
  // glslang refusals.
  const char *name;
  // The module's text for the compiler: an import of the module, or a module using it.
  std::string source;
  // Stage names, plus lines for a geometry stage's primitives; duplicates collapse when turned
  // into a set.
  std::vector<std::string> stages;
  std::vector<std::string> declarations;
  // Empty for flat_effect, which has only a vertex stage.
  std::vector<std::string> outputs;
};

// For example, import_of("_sky") gives "import _sky;\n".
std::string import_of(const std::string &module) { return "import " + module + ";\n"; }

// A fragment stage over flat_effect that writes what the body computes as `result`.
std::string user_of(const std::string &module, const std::string &body) {
  // The body goes straight into main and must assign `result`; flat_effect supplies the vertex
  // stage and `texcoord`.
  return "import flat_effect;\nimport " + module +
         ";\n#pragma QEL stage(fragment)\nlayout(location=0) out vec4 result;\nvoid main()\n{\n" + body + "}\n";
}

// The four modules with no stage of their own are the ones given through user_of, so every
// function they supply is called and every declaration is read.
const ModuleCase module_cases[] = {
    {"flat_effect.glsl", import_of("flat_effect"), {"vertex"}, {vertex_input}, {}},
    // The geometry stage's directions go unused, and the faces with them, unless a fragment
    // stage reads them.
    {"cubemap_effect.glsl",
     "import cubemap_effect;\n#pragma QEL stage(fragment)\nlayout(location=0) out vec4 result;\n"
     "void main()\n{\n  result = vec4(texcoord, 1.0);\n}\n",
     cube_stages,
     {vertex_input, cube_params},
     {"location 0 out vec4 result"}},
    {"_pbr_prefilter.glsl",
     user_of("_pbr_prefilter",
             "  vec2 uv = hammersley(int(texcoord.x*8.0), n_samples);\n"
             "  vec3 h = ndist_ggxtr_importance_sample(uv, roughness)+uv_to_hemisphere(uv.y, uv.x);\n"
             "  result = texture(environment_map, h);\n"),
     flat_stages,
     {vertex_input, precalc_params, environment_map},
     {"location 0 out vec4 result"}},
    {"_pbr_fresnel_lookup.glsl",
     import_of("_pbr_fresnel_lookup"),
     flat_stages,
     {vertex_input, precalc_params},
     {"location 0 out vec2 frag_out"}},
    {"_envmap_irradiance.glsl",
     import_of("_envmap_irradiance"),
     cube_stages,
     {vertex_input, cube_params, precalc_params, environment_map},
     {"location 0 out vec3 frag_color"}},
    {"_envmap_specular.glsl",
     import_of("_envmap_specular"),
     cube_stages,
     {vertex_input, cube_params, precalc_params, environment_map},
     {"location 0 out vec3 frag_color"}},
    {"_sky.glsl",
     user_of("_sky",
             "  AtmosphericEvents ev = calculate_events(view_height);\n"
             "  OpticalPathInfo path = raymarch_path(texcoord.x, light_dir);\n"
             "  float phases = rayleigh_phase(texcoord.y)+mie_phase(texcoord.y)+mie_asymmetry;\n"
             "  float hit = ray_sphere_intersect(vec3(0.0), light_dir, vec3(1.0), planet_radius);\n"
             "  vec3 densities = rayleigh_density(vec3(1.0), 1.0)+mie_density(vec3(1.0), 1.0)"
             "+ozone_density(vec3(1.0), 1.0);\n"
             "  result = vec4(total_extinction(ev)+path.optical_depth+path.luminance+densities, phases+hit)"
             "*light_color;\n"),
     flat_stages,
     {vertex_input, atmosphere, view, transmittance_lookup},
     {"location 0 out vec4 result"}},
    {"_sky_transmittance.glsl",
     import_of("_sky_transmittance"),
     flat_stages,
     {vertex_input, atmosphere, view, transmittance_lookup},
     {"location 0 out vec3 frag_color"}},
    {"_sky_distant.glsl",
     import_of("_sky_distant"),
     flat_stages,
     {vertex_input, atmosphere, view, transmittance_lookup},
     {"location 0 out vec3 frag_color"}},
    // The backdrop reads only the light's colour of the sky's blocks; the interface gives it
    // the camera's matrices.
    {"_sky_backdrop.glsl",
     import_of("_sky_backdrop"),
     flat_stages,
     {vertex_input, camera_transform, view, "set 2 sampler2D distant"},
     {"location 0 out vec4 frag_color"}},
    {"_colorcurve.glsl",
     import_of("_colorcurve"),
     flat_stages,
     {vertex_input, "set 2 block ToneMapping { exposure: float; brightness_response: vec3; }",
      "set 2 sampler2D source", "set 2 sampler1D curve"},
     {"location 0 out vec4 frag_color"}},
    {"_bloom.glsl",
     user_of("_bloom",
             "  result = (texture(source, texcoord+delta)+texture(blurred, texcoord))*factors[size]*strength;\n"),
     flat_stages,
     {vertex_input, "set 2 sampler2D source", "set 2 sampler2D blurred", bloom_params, bloom_per_pass},
     {"location 0 out vec4 result"}},
    {"_bloom_blur.glsl",
     import_of("_bloom_blur"),
     flat_stages,
     {vertex_input, "set 2 sampler2D source", bloom_params, bloom_per_pass},
     {"location 0 out vec4 frag_color"}},
    {"_bloom_combine.glsl",
     import_of("_bloom_combine"),
     flat_stages,
     {vertex_input, "set 2 sampler2D source", "set 2 sampler2D blurred", bloom_params},
     {"location 0 out vec4 frag_color"}},
    {"_ambientocclusion.glsl",
     user_of("_ambientocclusion",
             "  vec3 p = get_fragment_position(texcoord)+project(sample_points[n_samples])+unproject(vec3(texcoord, "
             "0.5));\n"
             "  vec3 s = get_slope(p, vec3(occlusion_radius), vec3(edge_depth_threshold))*float(max_samples);\n"
             "  result = vec4(s, darkness)+texture(source, texcoord)+texture(occlusion, texcoord)"
             "+texture(rotate, texcoord);\n"),
     flat_stages,
     {vertex_input, camera_transform, "set 2 sampler2D source", "set 2 sampler2D depth", "set 2 sampler2D occlusion",
      "set 2 sampler2D rotate", occlusion_params},
     {"location 0 out vec4 result"}},
    {"_ambientocclusion_occlude.glsl",
     import_of("_ambientocclusion_occlude"),
     flat_stages,
     {vertex_input, camera_transform, "set 2 sampler2D depth", "set 2 sampler2D rotate", occlusion_params},
     {"location 0 out float frag_out"}},
    {"_ambientocclusion_combine.glsl",
     import_of("_ambientocclusion_combine"),
     flat_stages,
     {vertex_input, camera_transform, "set 2 sampler2D source", "set 2 sampler2D depth", "set 2 sampler2D occlusion",
      occlusion_params},
     {"location 0 out vec4 frag_color"}},
};

// Duplicate lines collapse, so a case that lists a line twice still matches.
std::set<std::string> set_of(const std::vector<std::string> &lines) { return {lines.begin(), lines.end()}; }

// Each case compiles to SPIR-V, and its stages, declarations and fragment outputs are compared as
// sets with the table's.
TEST(EffectModuleReflection, EachModuleDeclaresItsStagesBlocksSamplersInputsAndOutputs) {
  for (const ModuleCase &c : module_cases) {
    // Labels every failure inside the loop with the module's file name.
    SCOPED_TRACE(c.name);
    const SpirVModule module = QelTest::compile_to_spirv(c.source);
    const std::set<std::string> stages = QelTest::stages(module);
    // On a mismatch, the actual set is printed, ready to paste into the table.
    EXPECT_EQ(stages, set_of(c.stages)) << QelTest::listed(stages);
    const std::set<std::string> declarations = QelTest::declarations(module);
    EXPECT_EQ(declarations, set_of(c.declarations)) << QelTest::listed(declarations);
    const std::set<std::string> outputs = QelTest::fragment_outputs(module);
    EXPECT_EQ(outputs, set_of(c.outputs)) << QelTest::listed(outputs);
    // No module reports any constants.
    EXPECT_EQ(QelTest::constants(module), std::set<std::string>());
  }
}

// Modules without a stage section supply declarations and functions only: imported alone
// they give no stage.
TEST(EffectModuleReflection, TheSharedModulesHaveNoStageOfTheirOwn) {
  // These are the same four modules that the table reaches through user_of.
  for (const char *name : {"_pbr_prefilter", "_sky", "_bloom", "_ambientocclusion"}) {
    SCOPED_TRACE(name);
    SL::Compiler compiler(SL::Features::latest(VULKAN));
    compiler.set_source(import_of(name), "<reflection>");
    compiler.compile(SL::Compiler::SPIRV);
    // Imported alone, these modules give the compiler no stage and no SPIR-V words.
    EXPECT_EQ(compiler.get_stages(), std::vector<SL::Stage::Type>());
    EXPECT_EQ(compiler.get_combined_spirv(), std::vector<std::uint32_t>());
  }
}

// The fixture supplies global resources holding the built-in library, which load_source uses to
// resolve each import.
class EffectModuleValidation: public QelTest::EffectsTest { };

TEST_F(EffectModuleValidation, EachModuleBuildsForGlslAndSpirVThatTheValidatorsAccept) {
  // The scratch directory holds the glslang config, one GLSL file per stage and the SPIR-V file
  // being checked.
  QelTest::ScratchDir scratch;
  const std::string config = scratch / "device.conf";
  // The config carries the device's texture binding range, so glslangValidator checks against the
  // same limit as the driver.
  QelTest::write_bytes(config,
                       QelTest::glslang_config(QelTest::gl_device().get_info().glsl_features.texture_binding_range));
  // Files from every case accumulate so that glslang runs once over all of them; module_of_file
  // maps each file back to its case for messages.
  std::vector<std::string> files;
  std::map<std::string, std::string> module_of_file;
  for (const ModuleCase &c : module_cases) {
    SCOPED_TRACE(c.name);
    // Under a name of its own: a module named after what it imports would import itself.
    const std::string name = std::string("test_") + c.name;
    Qel::IO::Memory io(c.source.data(), c.source.size());
    GlslModule module;
    // Passing &resources lets the source's imports resolve to the built-in modules; the test name
    // keeps the case from importing itself.
    module.load_source(io, &resources, name);
    // Linking happens in the driver, which the other two builds do not reach.
    EXPECT_TRUE(Program(module, {}).is_linked());

    // GLSL 4.50 output for OpenGL is built separately from the Vulkan SPIR-V build below.
    SL::Compiler glsl(SL::Features::from_api_version(OPENGL, {4, 5}));
    glsl.set_source(c.source, name);
    glsl.compile(SL::Compiler::PROGRAM);
    // The stage names of the table, without a geometry stage's primitives.
    const auto is_stage_name = [](const std::string &line) { return line.find(' ') == std::string::npos; };
    // count_if counts only bare stage names. For example, cube_stages gives 3 and flat_stages
    // gives 2.
    EXPECT_EQ(glsl.get_stages().size(), std::count_if(c.stages.begin(), c.stages.end(), is_stage_name));
    for (SL::Stage::Type type : glsl.get_stages()) {
      // File names are numbered by position across all cases, such as "0." plus the stage suffix,
      // so stages from different modules never overwrite each other.
      const std::string file = std::to_string(files.size()) + "." + QelTest::suffix_of(type);
      QelTest::write_bytes(scratch / file, glsl.get_stage_glsl(type));
      files.push_back(file);
      module_of_file[file] = c.name;
    }

    SL::Compiler spirv(SL::Features::latest(VULKAN));
    spirv.set_source(c.source, name);
    spirv.compile(SL::Compiler::SPIRV);
    const std::vector<std::uint32_t> words = spirv.get_combined_spirv();
    // More than five words guarantees the five-word SPIR-V header plus at least one instruction,
    // so reading words[1] is in bounds.
    ASSERT_GT(words.size(), 5u);
    // The header's second word is the version. 0x10500 puts major 1 in bits 16–23 and minor 5 in
    // bits 8–15, which is SPIR-V 1.5.
    EXPECT_EQ(words[1], 0x10500u);
    // The same file is overwritten for each case and validated at once, before the next case.
    const std::string path = scratch / "module.spv";
    // Four bytes per word, in host byte order.
    QelTest::write_bytes(path, std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4));
    // An empty result from spirv_val counts as acceptance.
    EXPECT_EQ(QelTest::spirv_val(path), "");
  }
  // One stage for flat_effect, three for each of the three cube cases and two for each of the
  // thirteen others: 1 + 9 + 26 = 36.
  EXPECT_EQ(files.size(), 36u);
  std::set<std::string> refused;
  // Each refusal is reported as the module's name plus the first line of its log, so the expected
  // empty set prints every refusing module on failure.
  for (const auto &[file, log] : QelTest::glslang_refusals(scratch.str(), files, config))
    refused.insert(module_of_file[file] + ": " + QelTest::glslang_message(log.substr(0, log.find('\n'))));
  EXPECT_EQ(refused, std::set<std::string>());
}

}  // namespace

}  // namespace effect_module_reflection_test
}  // namespace
