// The material modules with their specialisation constants all false, all true and in 64
// seeded random combinations: through the project's compiler to GLSL 4.50 (linked by the
// driver), to the oldest GLSL the compiler targets (both checked by glslangValidator) and
// to SPIR-V (checked by spirv-val for SPIR-V 1.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/spirv_module.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/builtin_module_text.h"
#include "tests/gl/support/gl_test.h"
#include "tests/gl/support/module_validation.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shader_validation.h"

namespace {
namespace material_module_matrix_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, std::int32_t>;

// module is the name used both for the Resources lookup and as the compiler's source name;
// constants are the flags varied for it.
struct ModuleConstants {
  const char *module;
  std::vector<std::string> constants;
  // What GLSL 1.10 lacks for a constant set true, each error line of the refusal; an
  // empty name for what every variant needs.
  std::map<std::string, std::string> old_target_lacks;
};

// A set of lines makes a comparison of error logs ignore line order and repeated lines.
std::set<std::string> lines_of(const std::string &text) {
  std::set<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);)
    lines.insert(line);
  return lines;
}

// Joins the lines of every entry whose constant is true with those of the empty-name entry, which
// always counts. For phong with use_instancing true and use_reflectivity false, that is just the
// transpose line. flags.at throws if a key is missing from the flags, so each key must be one of
// the module's constants.
std::set<std::string> expected_refusal(const ModuleConstants &module, const Flags &flags) {
  std::set<std::string> lines;
  for (const auto &[name, lacking] : module.old_target_lacks)
    if (name.empty() || flags.at(name))
      lines.merge(lines_of(lacking));
  return lines;
}

// Each module's specialisation constants with those of its imports that it reads.
const ModuleConstants material_modules[] = {
    {"phong.glsl",
     {"use_diffuse_map", "use_specular", "use_specular_map", "use_shininess_map", "use_emission", "use_emission_map",
      "use_reflectivity", "use_reflectivity_map", "use_instancing", "use_normal_map", "use_alpha_cutoff",
      "use_shadow_map"},
     {{"use_instancing", "common.glsl:32: Function transpose is not supported"},
      {"use_reflectivity",
       "environment.glsl:18: Function textureQueryLevels is not supported\n"
       "environment.glsl:19: Function textureLod is not supported"}}},
    {"pbr_material.glsl",
     {"use_base_color_map", "use_metalness_map", "use_roughness_map", "use_occlusion_map", "use_emission",
      "use_emission_map", "use_instancing", "use_normal_map", "use_alpha_cutoff", "use_shadow_map",
      "use_image_based_lighting"},
     {{"use_instancing", "common.glsl:32: Function transpose is not supported"},
      {"use_image_based_lighting",
       "environment.glsl:18: Function textureQueryLevels is not supported\n"
       "environment.glsl:19: Function textureLod is not supported"}}},
    {"unlit.glsl",
     {"use_texture", "use_vertex_color", "use_fog", "use_instancing", "use_normal_map", "use_alpha_cutoff"},
     {{"use_instancing", "common.glsl:32: Function transpose is not supported"}}},
    {"splat.glsl",
     {"use_base_color_map", "use_metalness_map", "use_roughness_map", "use_occlusion_map", "use_emission",
      "use_emission_map", "use_instancing", "use_normal_map", "use_alpha_cutoff", "use_shadow_map",
      "use_image_based_lighting"},
     {{"use_instancing", "common.glsl:32: Function transpose is not supported"},
      {"use_image_based_lighting",
       "environment.glsl:18: Function textureQueryLevels is not supported\n"
       "environment.glsl:19: Function textureLod is not supported"},
      {"",
       "<generated>:1: Integer varyings are not supported\n<generated>:1: Type uint is not supported\n"
       "<generated>:1: Type uvec4 is not supported\nqel_interface.glsl:22: Integer vertex inputs are not supported\n"
       "qel_interface.glsl:22: Type uint is not supported\nqel_interface.glsl:22: Type uvec4 is not supported\n"
       "splat.glsl:30: Type sampler2DArray is not supported"}}},
    {"occluder.glsl",
     {"use_alpha_cutoff", "use_instancing"},
     {{"use_instancing", "occluder.glsl:25: Function transpose is not supported"}}},
    {"occluder_thsm.glsl",
     {"use_alpha_cutoff", "use_instancing"},
     {{"use_instancing", "occluder.glsl:25: Function transpose is not supported"},
      {"", "occluder_thsm.glsl:11: Variable gl_ClipDistance is not supported"}}},
};

// All false, all true, then 64 random sets from a fixed seed; every set when there are
// fewer than that.
std::vector<Flags> flag_sets(const std::vector<std::string> &names) {
  // Below six names every combination is made: occluder's two constants give the 4 sets 00, 10, 01
  // and 11. Six or more names give 2 + 64 = 66 sets instead.
  std::vector<Flags> sets;
  if (names.size() < 6) {
    for (unsigned bits = 0; bits < (1u << names.size()); ++bits) {
      Flags flags;
      for (unsigned i = 0; i < names.size(); ++i)
        flags[names[i]] = (bits >> i) & 1;
      sets.push_back(flags);
    }
    return sets;
  }
  for (std::int32_t value : {0, 1}) {
    Flags flags;
    for (const std::string &name : names)
      flags[name] = value;
    sets.push_back(flags);
  }
  // A fixed seed makes the same 64 sets on every run; the low bit of each draw picks one flag.
  std::mt19937 random(5489);
  for (int i = 0; i < 64; ++i) {
    Flags flags;
    for (const std::string &name : names)
      flags[name] = static_cast<std::int32_t>(random() & 1);
    sets.push_back(flags);
  }
  return sets;
}

// Lists only the true flags, in the map's name order, so equal sets always read the same.
std::string describe(const Flags &flags) {
  std::string text;
  for (const auto &[name, value] : flags)
    if (value)
      text += name + " ";
  return text.empty() ? "(none)" : text;
}

class MaterialModuleMatrix: public QelTest::GLTest, public testing::WithParamInterface<ModuleConstants> {};

TEST_P(MaterialModuleMatrix, EveryCombinationBuildsForEachTarget) {
  const ModuleConstants &param = GetParam();
  Resources resources;
  const Module &module = resources.get<Module>(param.module);
  const std::string text = QelTest::builtin_module_text(param.module);
  QelTest::ScratchDir scratch;
  // Each target gets its own glslang configuration: the device's texture binding range for GLSL
  // 4.50, and 96 for the oldest target.
  const std::string device_config = scratch / "device.conf";
  QelTest::write_bytes(device_config,
                       QelTest::glslang_config(QelTest::gl_device().get_info().glsl_features.texture_binding_range));
  const std::string old_config = scratch / "old.conf";
  QelTest::write_bytes(old_config, QelTest::glslang_config(96));

  // Target index 0 below is gl45 and index 1 is oldest; target counts through them in that order.
  const SL::Features gl45 = SL::Features::from_api_version(OPENGL, {4, 5});
  const SL::Features oldest = SL::Features::from_api_version(OPENGL, {2, 0});
  // SPIR-V keeps the constants, each combination specialises the one module.
  SL::Compiler spirv(SL::Features::latest(VULKAN));
  spirv.set_source(text, param.module);
  spirv.compile(SL::Compiler::SPIRV);
  const SpirVModule spirv_module(spirv.get_combined_spirv());
  // The SPIR-V header is five words and word 1 is the version, laid out as 0x00010500 for 1.5.
  ASSERT_GT(spirv_module.get_code().size(), 5u);
  EXPECT_EQ(spirv_module.get_code()[1], 0x10500u);

  // Many combinations give a stage the same text: each text is validated once, and a
  // refusal names every combination that gave it.
  std::vector<std::string> files[2];
  // For each target, file_of_text maps a stage and its text to the file already written for it.
  // described maps each file to every combination that produced it.
  std::map<std::pair<SL::Stage::Type, std::string>, std::string> file_of_text[2];
  std::map<std::string, std::vector<std::string>> described;
  for (const Flags &flags : flag_sets(param.constants)) {
    SCOPED_TRACE(std::string(param.module) + ": " + describe(flags));
    // The driver builds and links the same combination; it also gets the stages that glslang
    // skips.
    const Program program(module, flags);
    EXPECT_TRUE(program.is_linked());

    int target = 0;
    for (const SL::Features *features : {&gl45, &oldest}) {
      SL::Compiler compiler(*features);
      compiler.set_source(text, param.module);
      compiler.specialize(flags);
      // Only the oldest target may refuse, and its error lines must equal the expected refusal
      // exactly. The continue skips writing files for a refused build but still moves target
      // forward.
      try {
        compiler.compile(SL::Compiler::PROGRAM);
      } catch (const SL::invalid_shader_source &error) {
        EXPECT_EQ(target, 1) << error.what();
        EXPECT_EQ(lines_of(error.what()), expected_refusal(param, flags));
        ++target;
        continue;
      }
      // A build that succeeds on the oldest target must have no expected refusal; for GLSL 4.50
      // both sides are empty.
      EXPECT_EQ(target ? expected_refusal(param, flags) : std::set<std::string>(), std::set<std::string>());
      for (SL::Stage::Type type : compiler.get_stages()) {
        const std::string glsl = compiler.get_stage_glsl(type);
        // glslang knows neither extension; the driver checks stages that ask for them.
        if (glsl.find("GL_EXT_gpu_shader4") != std::string::npos ||
            glsl.find("GL_EXT_texture_array") != std::string::npos)
          continue;
        // The first sight of a text inserts an empty name, which marks it as new and causes one
        // write.
        std::string &file = file_of_text[target][{type, glsl}];
        if (file.empty()) {
          // One directory holds the outputs of both targets.
          file = std::string(target ? "old-" : "gl45-") + std::to_string(files[target].size()) + "." +
                 QelTest::suffix_of(type);
          QelTest::write_bytes(scratch / file, glsl);
          files[target].push_back(file);
        }
        // The combination is recorded even when its text was already written, so a refusal can
        // name all of them.
        described[file].push_back(describe(flags) + (target ? " for GLSL 1.10" : " for GLSL 4.50"));
      }
      ++target;
    }

    // Each specialised module overwrites the same path and is validated at once, so only one file
    // is needed.
    const std::unique_ptr<SpirVModule> specialized = spirv_module.specialize(flags);
    const std::vector<std::uint32_t> &words = specialized->get_code();
    const std::string path = scratch / "module.spv";
    QelTest::write_bytes(path, std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4));
    EXPECT_EQ(QelTest::spirv_val(path), "");
  }

  // After the loop, glslang checks each target's files with that target's configuration. The first
  // line of each refusal log is reported once for every combination that made that file, and any
  // report fails the test.
  std::set<std::string> refused;
  for (int target = 0; target < 2; ++target)
    for (const auto &[file, log] :
         QelTest::glslang_refusals(scratch.str(), files[target], target ? old_config : device_config))
      for (const std::string &combination : described[file])
        refused.insert(combination + ": " + QelTest::glslang_message(log.substr(0, log.find('\n'))));
  EXPECT_EQ(refused, std::set<std::string>());
}

// The suite name is the module name cut at the first dot with its underscores removed:
// occluder_thsm.glsl becomes occluderthsm.
INSTANTIATE_TEST_SUITE_P(Builtin, MaterialModuleMatrix, testing::ValuesIn(material_modules),
                         [](const testing::TestParamInfo<ModuleConstants> &info) {
                           std::string name = info.param.module;
                           name = name.substr(0, name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name;
                         });

}  // namespace

}  // namespace material_module_matrix_test
}  // namespace
