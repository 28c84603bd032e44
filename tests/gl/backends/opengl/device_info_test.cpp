/*
 * Checks what the back end reports about the device against glxinfo and against its own decisions,
 * for both the core and the compatibility profile. Each test runs the probe program with a list of
 * sections and reads its output as named values. The limits must equal the ones glxinfo lists
 * under the matching profile header. The feature flags hold one character per object in a fixed
 * order, and their binding ranges and bound-unit counts must follow the limits. A last test
 * disables uniform buffers to show that their limits keep the back end's defaults.
 */
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include "tests/gl/support/gl_probe.h"

namespace {
namespace device_info_test {

using QelTest::run_probe;

namespace {

// The limits glxinfo -l prints for a profile: "GL_NAME = value" lines of the section
// that starts with the header.
std::map<std::string, std::string> glxinfo_limits(const std::string &header) {
  // Runs glxinfo with its limits listing and parses its standard output.
  QelTest::ProgramRun run;
  run.program = "/usr/bin/glxinfo";
  run.args = {"glxinfo", "-l"};
  std::istringstream lines(QelTest::run_program(run).out);
  std::map<std::string, std::string> limits;
  bool inside = false;
  // Starts recording at the exact header line and stops at the first nonempty line that is not
  // indented, which is the next section's header. Lines before the header are ignored.
  for (std::string line; std::getline(lines, line);) {
    if (line == header) {
      inside = true;
    } else if (inside && !line.empty() && line[0] != ' ') {
      break;
    } else if (inside) {
      std::istringstream words(line);
      std::string name, equals, value;
      // Only indented lines of the form name, "=", value are kept. Any other line in the section
      // is skipped.
      if (words >> name >> equals >> value && equals == "=")
        limits[name] = value;
    }
  }
  return limits;
}

// Each limit with the name glxinfo prints it under (GL_MAX_CLIP_DISTANCES is the
// same enumerant as GL_MAX_CLIP_PLANES).
const std::pair<const char *, const char *> limit_names[] = {
  {"max_clip_planes", "GL_MAX_CLIP_PLANES"},
  {"max_vertex_attributes", "GL_MAX_VERTEX_ATTRIBS"},
  {"max_texture_bindings", "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS"},
  {"max_storage_texture_bindings", "GL_MAX_IMAGE_UNITS"},
  {"max_storage_buffer_bindings", "GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS"},
  {"max_color_attachments", "GL_MAX_COLOR_ATTACHMENTS"},
  {"max_samples", "GL_MAX_SAMPLES"},
  {"max_texture_size", "GL_MAX_TEXTURE_SIZE"},
  {"max_array_texture_layers", "GL_MAX_ARRAY_TEXTURE_LAYERS"},
  {"max_uniform_bindings", "GL_MAX_UNIFORM_BUFFER_BINDINGS"},
  {"uniform_buffer_alignment", "GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT"},
  {"max_uniform_block_size", "GL_MAX_UNIFORM_BLOCK_SIZE"},
  {"max_anisotropy", "GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT"},
};

// The objects whose support the feature flags carry, in the flags' order; the seventh
// flag is never written.
const char *const flag_objects[] = {
  "GL_ARB_enhanced_layouts", "GL_ARB_explicit_attrib_location", "GL_ARB_explicit_uniform_location",
  "GL_ARB_gpu_shader5", "GL_ARB_separate_shader_objects", "GL_ARB_shader_image_load_store", nullptr,
  "GL_ARB_uniform_buffer_object", "GL_ARB_shader_storage_buffer_object", "GL_EXT_gpu_shader4",
  "GL_EXT_texture_array",
};

// Writes one character per entry of flag_objects: '1' when the probe decided the object is
// available (anything but "0"), '0' otherwise, and always '0' for the null seventh entry.
std::string expected_flags(const QelTest::ProbeOutput &out) {
  std::string flags;
  for (const char *object: flag_objects)
    flags += object && out[object] != "0" ? '1' : '0';
  return flags;
}

}  // namespace

// Values are compared as numbers through stod, so the two programs may format them differently.
TEST(DeviceInfo, LimitsEqualWhatGlxinfoLists) {
  for (auto [profile, header]: {std::pair{"core", "OpenGL core profile limits:"}, std::pair{"compat", "OpenGL limits:"}}) {
    auto limits = glxinfo_limits(header);
    auto out = run_probe(profile, {"limits"});
    for (auto [field, gl_name]: limit_names) {
      // Stops the test when glxinfo lacks a name, since the comparison below would read an empty
      // string.
      ASSERT_TRUE(limits.contains(gl_name)) << gl_name;
      EXPECT_EQ(std::stod(out[field]), std::stod(limits[gl_name])) << profile << " " << field;
    }
  }
}

// The ranges line starts with 2147483648 and ends with 8. Its middle three numbers, and each
// bound_* count, must equal the limits the same run reports.
TEST(DeviceInfo, FeaturesFollowTheDecisionsAndTheLimits) {
  for (const char *profile: {"core", "compat"}) {
    auto out = run_probe(profile, {"decisions", "limits", "features", "records"});
    EXPECT_EQ(out["target_api"], "0");
    EXPECT_EQ(out["glsl_version"], "4.50");
    EXPECT_EQ(out["flags"], expected_flags(out)) << profile;
    EXPECT_EQ(out["flags"].substr(6, 1), "0");
    EXPECT_EQ(out["ranges"], "2147483648 " + out["max_uniform_bindings"] + " " + out["max_texture_bindings"] + " " +
                                 out["max_storage_texture_bindings"] + " 8");
    EXPECT_EQ(out["bound_tex_targets"], out["max_texture_bindings"]);
    EXPECT_EQ(out["bound_storage_textures"], out["max_storage_texture_bindings"]);
    EXPECT_EQ(out["bound_uniform_blocks"], out["max_uniform_bindings"]);
    EXPECT_EQ(out["bound_storage_buffers"], out["max_storage_buffer_bindings"]);
    EXPECT_EQ(out["records_empty"], "1");
  }
}

// With uniform buffers disabled, their three limits keep the defaults 24, 256 and 16384, and flag
// 7 (uniform buffers) is 0. The 14-character prefix is "2147483648", a space, "24" and a space.
TEST(DeviceInfo, WithoutUniformBuffersTheirDefaultsStay) {
  auto out = run_probe("core", {"decisions", "limits", "features", "records"}, "QELGL_DISABLE_EXTENSIONS",
                       "GL_ARB_uniform_buffer_object");
  EXPECT_EQ(out["max_uniform_bindings"], "24");
  EXPECT_EQ(out["uniform_buffer_alignment"], "256");
  EXPECT_EQ(out["max_uniform_block_size"], "16384");
  EXPECT_EQ(out["flags"].substr(7, 1), "0");
  EXPECT_EQ(out["bound_uniform_blocks"], "24");
  EXPECT_EQ(out["ranges"].substr(0, 14), "2147483648 24 ");
}

}  // namespace device_info_test
}  // namespace
