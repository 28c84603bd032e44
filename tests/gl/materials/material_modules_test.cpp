// The built-in material modules through the whole road for every flag set a material
// can ask for: the module compile, the program compile for the device, the driver's link,
// and glslangValidator on each stage's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/glsl/compiler.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace material_modules_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

// The table is indexed directly by the enum value, so it depends on the order of SL::Stage::Type.
// Index 0 maps to an empty suffix.
const char *file_suffix(SL::Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

// Every subset of the names, each flag 1 when in the subset.
std::vector<Flags> every_combination(const std::vector<std::string> &names) {
  std::vector<Flags> sets;
  // bits counts from 0 to 2^n - 1, and bit i gives the flag for names[i]. For four names that is
  // 16 sets; bits = 5 sets names[0] and names[2] to 1 and the other two to 0. Every name appears
  // in every set, including those set to 0.
  for (unsigned bits = 0; bits < (1u << names.size()); ++bits) {
    Flags flags;
    for (unsigned i = 0; i < names.size(); ++i)
      flags[names[i]] = (bits >> i) & 1;
    sets.push_back(flags);
  }
  return sets;
}

// None, then each flag alone, then all of them.
std::vector<Flags> each_in_turn(const std::vector<std::string> &names) {
  // The first set is an empty map, which passes no flags at all rather than flags set to 0. n
  // names give n + 2 sets, so the twelve Phong names give 14.
  std::vector<Flags> sets(1);
  Flags all;
  for (const std::string &name : names) {
    // Each single-flag map contains only that name. The other flags are left out, not set to 0.
    sets.push_back({{name, 1}});
    all[name] = 1;
  }
  sets.push_back(all);
  return sets;
}

std::string describe(const Flags &flags) {
  std::string text;
  // std::map iterates in key order, so the trace lists flags alphabetically, each followed by a
  // space.
  for (const auto &[name, value] : flags)
    text += name + "=" + std::to_string(value) + " ";
  return text;
}

class MaterialModules: public QelTest::GLTest {
protected:
  // Each variant has the given number of stages: a stage that does nothing is left out.
  void check_variants(const std::string &module_name, const std::vector<Flags> &sets, std::size_t stages = 2) {
    // The module is looked up by name in a local Resources. The dynamic_cast to a reference throws
    // std::bad_cast if the module is not a GlslModule.
    Resources resources;
    const Module &module = resources.get<Module>(module_name);
    const auto &glsl = dynamic_cast<const GlslModule &>(module);
    const SL::Features &device = QelTest::gl_device().get_info().glsl_features;
    QelTest::ScratchDir scratch;
    // The config file is written once from the device's texture binding range and goes on every
    // validator command line for this module.
    const std::string config = scratch / "device.conf";
    QelTest::write_bytes(config, QelTest::glslang_config(device.texture_binding_range));
    for (const Flags &flags : sets) {
      SCOPED_TRACE(module_name + " " + describe(flags));
      // The first check builds the program through the engine with these flags and requires the
      // driver's link to succeed.
      Program program(module, flags);
      EXPECT_TRUE(program.is_linked());

      // A separate compile of the same prepared source, specialised with the same flags, gives the
      // per-stage GLSL text for glslangValidator. The int flags are copied into an int32_t map.
      SL::Compiler compiler(device);
      compiler.set_source(glsl.get_prepared_source(), "<module>");
      compiler.specialize(std::map<std::string, std::int32_t>(flags.begin(), flags.end()));
      compiler.compile(SL::Compiler::PROGRAM);
      QelTest::ProgramRun validator;
      validator.program = "/usr/bin/glslangValidator";
      validator.args = {"glslangValidator", "-l", config};
      // Each stage goes to stage.<suffix> in the scratch directory, and the validator picks the
      // stage from that extension. The files are rewritten for every flag set.
      for (SL::Stage::Type type : compiler.get_stages()) {
        validator.args.push_back(scratch / (std::string("stage.") + file_suffix(type)));
        QelTest::write_bytes(validator.args.back(), compiler.get_stage_glsl(type));
      }
      // The arguments start with three fixed entries, so the total is 3 plus the stage count. An
      // occluder without alpha cutoff expects 4.
      EXPECT_EQ(validator.args.size(), 3 + stages);
      QelTest::ProgramResult checked = QelTest::run_program(validator);
      // The validator's output and error text are printed only when its exit code is not 0.
      EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    }
  }
};

}  // namespace

TEST_F(MaterialModules, EveryUnlitVariantBuilds) {
  // Four flags give all 16 combinations.
  check_variants("unlit.glsl", every_combination({"use_texture", "use_vertex_color", "use_alpha_cutoff", "use_fog"}));
}

TEST_F(MaterialModules, PhongVariantsWithEachFlagInTurnBuild) {
  // Twelve flags would give 4096 combinations, so each_in_turn tests 14 sets instead: none, each
  // flag alone, and all together.
  check_variants("phong.glsl", each_in_turn({"use_diffuse_map", "use_specular", "use_specular_map", "use_shininess_map",
                                             "use_normal_map", "use_emission", "use_emission_map", "use_reflectivity",
                                             "use_reflectivity_map", "use_alpha_cutoff", "use_shadow_map",
                                             "use_instancing"}));
}

TEST_F(MaterialModules, PbrVariantsWithEachFlagInTurnBuild) {
  check_variants("pbr_material.glsl",
                 each_in_turn({"use_base_color_map", "use_normal_map", "use_metalness_map", "use_roughness_map",
                               "use_occlusion_map", "use_emission", "use_emission_map", "use_alpha_cutoff",
                               "use_image_based_lighting", "use_shadow_map", "use_instancing"}));
}

TEST_F(MaterialModules, FresnelLookupBuilds) {
  // A single empty set builds the module with no specialisation values at all.
  check_variants("_pbr_fresnel_lookup.glsl", {Flags()});
}

TEST_F(MaterialModules, SplatVariantsWithEachFlagInTurnBuild) {
  check_variants("splat.glsl", each_in_turn({"use_base_color_map", "use_normal_map", "use_metalness_map",
                                             "use_roughness_map", "use_occlusion_map", "use_emission",
                                             "use_emission_map", "use_image_based_lighting"}));
}

// Without alpha cutoff an occluder writes no colour, and its program has no fragment stage.
TEST_F(MaterialModules, OccluderVariantsBuild) {
  // Both instancing values are checked with alpha cutoff off, where one stage is expected. The
  // second call turns alpha cutoff on and uses the default of two stages.
  check_variants("occluder.glsl", {{{"use_alpha_cutoff", 0}, {"use_instancing", 0}}, {{"use_alpha_cutoff", 0}, {"use_instancing", 1}}}, 1);
  check_variants("occluder.glsl", {{{"use_alpha_cutoff", 1}, {"use_instancing", 0}}, {{"use_alpha_cutoff", 1}, {"use_instancing", 1}}});
}

TEST_F(MaterialModules, TetrahedralOccluderVariantsBuild) {
  check_variants("occluder_thsm.glsl", {{{"use_alpha_cutoff", 0}, {"use_instancing", 0}}, {{"use_alpha_cutoff", 0}, {"use_instancing", 1}}}, 1);
  check_variants("occluder_thsm.glsl", {{{"use_alpha_cutoff", 1}, {"use_instancing", 0}}, {{"use_alpha_cutoff", 1}, {"use_instancing", 1}}});
}

TEST_F(MaterialModules, TetrahedralOccluderClipsToTheFaceWedge) {
  Resources resources;
  const auto &glsl = dynamic_cast<const GlslModule &>(resources.get<Module>("occluder_thsm.glsl"));
  SL::Compiler compiler(QelTest::gl_device().get_info().glsl_features);
  compiler.set_source(glsl.get_prepared_source(), "<module>");
  compiler.compile(SL::Compiler::PROGRAM);
  // Only the unspecialised vertex stage text is examined. No flags are passed to the compiler
  // here.
  const std::string vertex = compiler.get_stage_glsl(SL::Stage::VERTEX);
  // The vertex stage must declare exactly two clip distances for the two planes below.
  EXPECT_NE(vertex.find("float gl_ClipDistance[2];"), std::string::npos) << vertex;
  // The override stands in for the occluder's empty clipping: the planes through the eye
  // at the face's two side edges.
  const std::size_t first = vertex.find("gl_ClipDistance[0] = dot(");
  // The two assignments are located first so that each vector below is searched for only from its
  // own assignment onward.
  const std::size_t second = vertex.find("gl_ClipDistance[1] = dot(");
  ASSERT_NE(first, std::string::npos) << vertex;
  ASSERT_NE(second, std::string::npos) << vertex;
  // The two expected vectors differ only in the sign of x. A swapped order of the assignments
  // makes the second search fail.
  EXPECT_NE(vertex.find(", vec3(0.5, -0.288675, -0.816497));", first), std::string::npos) << vertex;
  EXPECT_NE(vertex.find(", vec3(-0.5, -0.288675, -0.816497));", second), std::string::npos) << vertex;
}

// The renderer's effect modules with a main function; the cube-map passes have a geometry
// stage.
TEST_F(MaterialModules, EveryEffectModuleBuilds) {
  // Each entry gives the stage count that check_variants compares against. Only the two envmap
  // passes expect three.
  const struct {
    const char *name;
    std::size_t stages;
  } modules[] = {{"_pbr_fresnel_lookup.glsl", 2},       {"_envmap_irradiance.glsl", 3},
                 {"_envmap_specular.glsl", 3},          {"_sky_transmittance.glsl", 2},
                 {"_sky_distant.glsl", 2},              {"_sky_backdrop.glsl", 2},
                 {"_colorcurve.glsl", 2},               {"_bloom_blur.glsl", 2},
                 {"_bloom_combine.glsl", 2},            {"_ambientocclusion_occlude.glsl", 2},
                 {"_ambientocclusion_combine.glsl", 2}};
  // Every effect module is built once with no flags.
  for (const auto &module : modules)
    check_variants(module.name, {Flags()}, module.stages);
}

}  // namespace material_modules_test
}  // namespace
