/*
 * Runs the probe program and checks which objects the back end decides are reachable, using the
 * levels 0 (off), 1 (extension) and 2 (core). It also checks which entry points get loaded for
 * them. The probe's keys that start with "GL_" are decisions, and those that start with "gl" are
 * entry-point slots. Further cases cover the environment variables that disable objects or force
 * lower versions, the rule for certain renderer names, the version tests with removal versions,
 * and the error before any device exists.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "tests/gl/support/gl_probe.h"

namespace {
namespace extension_test {

using QelTest::run_probe;

namespace {

// llvmpipe of Mesa 22.3 gives OpenGL 4.5 in both profiles: every object is reached by
// its core version (level 2) except the two whose core version is 4.6, which the driver
// lists as extensions (level 1). Checked by hand against the lists of glxinfo.
const std::map<std::string, std::string> llvmpipe_decisions = {
  {"GL_ARB_ES2_compatibility", "2"}, {"GL_ARB_buffer_storage", "2"}, {"GL_ARB_compute_shader", "2"},
  {"GL_ARB_depth_buffer_float", "2"}, {"GL_ARB_depth_texture", "2"}, {"GL_ARB_direct_state_access", "2"},
  {"GL_ARB_draw_buffers", "2"}, {"GL_ARB_draw_instanced", "2"}, {"GL_ARB_enhanced_layouts", "2"},
  {"GL_ARB_explicit_attrib_location", "2"}, {"GL_ARB_explicit_uniform_location", "2"},
  {"GL_ARB_fragment_shader", "2"}, {"GL_ARB_geometry_shader4", "2"}, {"GL_ARB_gl_spirv", "1"},
  {"GL_ARB_gpu_shader5", "2"}, {"GL_ARB_gpu_shader_fp64", "2"}, {"GL_ARB_instanced_arrays", "2"},
  {"GL_ARB_internalformat_query", "2"}, {"GL_ARB_internalformat_query2", "2"}, {"GL_ARB_map_buffer_range", "2"},
  {"GL_ARB_occlusion_query", "2"}, {"GL_ARB_occlusion_query2", "2"}, {"GL_ARB_program_interface_query", "2"},
  {"GL_ARB_sampler_objects", "2"}, {"GL_ARB_seamless_cube_map", "2"}, {"GL_ARB_separate_shader_objects", "2"},
  {"GL_ARB_shader_image_load_store", "2"}, {"GL_ARB_shader_objects", "2"},
  {"GL_ARB_shader_storage_buffer_object", "2"}, {"GL_ARB_shadow", "2"}, {"GL_ARB_tessellation_shader", "2"},
  {"GL_ARB_texture_cube_map", "2"}, {"GL_ARB_texture_float", "2"}, {"GL_ARB_texture_multisample", "2"},
  {"GL_ARB_texture_rg", "2"}, {"GL_ARB_texture_storage", "2"}, {"GL_ARB_texture_storage_multisample", "2"},
  {"GL_ARB_texture_swizzle", "2"}, {"GL_ARB_uniform_buffer_object", "2"}, {"GL_ARB_vertex_array_object", "2"},
  {"GL_ARB_vertex_attrib_binding", "2"}, {"GL_ARB_vertex_buffer_object", "2"}, {"GL_ARB_vertex_shader", "2"},
  {"GL_EXT_framebuffer_blit", "2"}, {"GL_EXT_framebuffer_multisample", "2"}, {"GL_EXT_framebuffer_object", "2"},
  {"GL_EXT_gpu_shader4", "2"}, {"GL_EXT_texture3D", "2"}, {"GL_EXT_texture_array", "2"},
  {"GL_EXT_texture_filter_anisotropic", "1"}, {"GL_EXT_texture_sRGB", "2"}, {"GL_NV_non_square_matrices", "2"},
  {"GL_OES_mapbuffer", "2"}, {"GL_OES_required_internalformat", "2"}, {"GL_OES_texture_stencil8", "2"},
  {"GL_QEL_buffer_control", "2"}, {"GL_QEL_clear_buffer", "2"}, {"GL_QEL_primitive_restart", "2"},
  {"GL_QEL_texture1D", "2"},
};

// The entry points of the long rows of the extension table, and the sum of all rows.
const std::map<std::string, int> slot_counts = {
  {"GL_ARB_direct_state_access", 97}, {"GL_ARB_gpu_shader_fp64", 18}, {"GL_ARB_sampler_objects", 14},
  {"GL_ARB_separate_shader_objects", 60}, {"GL_ARB_shader_objects", 40}, {"GL_ARB_vertex_shader", 17},
  {"GL_EXT_framebuffer_object", 17}, {"GL_EXT_gpu_shader4", 34},
};
// The sum over every row of the table, including the short rows not listed above.
const int total_slots = 392;

// The prefix match is case-sensitive, so decision keys are kept apart from the lowercase "gl" slot
// names.
std::map<std::string, std::string> decisions_of(const QelTest::ProbeOutput &out) {
  std::map<std::string, std::string> decisions;
  for (const auto &[key, value]: out.values)
    if (key.starts_with("GL_"))
      decisions[key] = value;
  return decisions;
}

// Slot name to "owner set" or "owner null".
std::map<std::string, std::string> slots_of(const QelTest::ProbeOutput &out) {
  // Only entry-point names start with lowercase "gl", so no "GL_" decision key gets in.
  std::map<std::string, std::string> slots;
  for (const auto &[key, value]: out.values)
    if (key.starts_with("gl"))
      slots[key] = value;
  return slots;
}

}  // namespace

TEST(Extensions, DecisionsOnLlvmpipeEqualTheTableInBothProfiles) {
  for (const char *profile: {"core", "compat"}) {
    auto out = run_probe(profile, {"decisions"});
    EXPECT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(decisions_of(out), llvmpipe_decisions) << profile;
  }
}

// The owner is the text before the first space of each value. Every slot must end in " set", and
// each long row must load exactly its listed count.
TEST(Extensions, EverySlotOfASupportedObjectIsLoaded) {
  auto out = run_probe("core", {"decisions", "slots"});
  auto slots = slots_of(out);
  EXPECT_EQ(slots.size(), std::size_t(total_slots));
  std::map<std::string, int> per_owner;
  for (const auto &[name, owner_state]: slots) {
    std::string owner = owner_state.substr(0, owner_state.find(' '));
    ++per_owner[owner];
    EXPECT_TRUE(owner_state.ends_with(" set")) << name;
  }
  for (const auto &[owner, count]: slot_counts)
    EXPECT_EQ(per_owner[owner], count) << owner;
}

// The disable list is split on spaces, tabs and newlines, with leading and trailing whitespace
// ignored. Both named objects drop to 0 and every slot they own stays " null". Adding each bool to
// dsa_slots counts the direct state access slots, which must be all 97. require then throws
// unsupported_extension.
TEST(Extensions, DisabledNamesAreOffAndLoadNothing) {
  auto out = run_probe("core", {"decisions", "slots", "require", "GL_ARB_direct_state_access"},
                       "QELGL_DISABLE_EXTENSIONS", "  GL_ARB_texture_storage\t\tGL_ARB_direct_state_access\n");
  auto want = llvmpipe_decisions;
  want["GL_ARB_texture_storage"] = "0";
  want["GL_ARB_direct_state_access"] = "0";
  EXPECT_EQ(decisions_of(out), want);

  int dsa_slots = 0;
  for (const auto &[name, owner_state]: slots_of(out)) {
    if (owner_state.starts_with("GL_ARB_direct_state_access ") || owner_state.starts_with("GL_ARB_texture_storage ")) {
      EXPECT_TRUE(owner_state.ends_with(" null")) << name;
      dsa_slots += owner_state.starts_with("GL_ARB_direct_state_access ");
    }
  }
  EXPECT_EQ(dsa_slots, 97);
  EXPECT_EQ(out["require"], "GL_ARB_direct_state_access Qel::GL::unsupported_extension: GL_ARB_direct_state_access");
}

// A list of only whitespace yields no names, so the decisions equal the table.
TEST(Extensions, AnEmptyDisableListDisablesNothing) {
  auto out = run_probe("core", {"decisions"}, "QELGL_DISABLE_EXTENSIONS", " \t\r\n");
  EXPECT_EQ(decisions_of(out), llvmpipe_decisions);
}

TEST(Extensions, RequireOnASupportedObjectPasses) {
  auto out = run_probe("core", {"require", "GL_ARB_texture_storage"});
  EXPECT_EQ(out["require"], "GL_ARB_texture_storage ok");
}

struct RendererCase { const char *renderer; const char *primitive_restart; };
// The outcomes show a case-sensitive match: "AMD" and "Radeon" lose primitive restart, while
// "radeon" and "ATI" keep it.
const RendererCase renderer_cases[] = {
  {"AMD Radeon Pro W6800", "0"},
  {"Radeon HD 5770", "0"},
  {"AMD", "0"},
  {"radeon", "2"},
  {"ATI", "2"},
};

TEST(Extensions, RadeonAndAmdRenderersLosePrimitiveRestartOnly) {
  for (const auto &c: renderer_cases) {
    // Mesa reads its force_gl_renderer setting from the environment.
    auto out = run_probe("core", {"decisions"},
                         QelTest::environment_with({{"force_gl_renderer", c.renderer},
                                                    {"LSAN_OPTIONS", QelTest::posed_renderer_leak_option()}}));
    EXPECT_EQ(out.exit_code, 0) << c.renderer << "\n" << out.err;
    EXPECT_EQ(out["GL_QEL_primitive_restart"], c.primitive_restart) << c.renderer;
    // Uniform buffers are turned off on such renderers only below version 2.0.
    EXPECT_EQ(out["GL_ARB_uniform_buffer_object"], "2") << c.renderer;
  }
}

struct ForcedCase { const char *variable; const char *value; const char *key; const char *want; };
const ForcedCase forced_cases[] = {
  {"QELGL_FORCE_VERSION", "3.3", "api_version", "3.3"},
  {"QELGL_FORCE_VERSION", "4.6", "api_version", "4.5"},
  {"QELGL_FORCE_VERSION", "4.5", "api_version", "4.5"},
  {"QELGL_FORCE_GLSL_VERSION", "3.30", "glsl_version", "3.30"},
  {"QELGL_FORCE_GLSL_VERSION", "4.60", "glsl_version", "4.50"},
};

TEST(Extensions, ForcedVersionsOnlyLower) {
  for (const auto &c: forced_cases) {
    auto out = run_probe("core", {"versions"}, c.variable, c.value);
    EXPECT_EQ(out[c.key], c.want) << c.variable << "=" << c.value;
  }
}

TEST(Extensions, AForcedVersionLeavesOnlyListedExtensions) {
  // Direct state access is core in 4.5 and listed by llvmpipe; the pseudo-extension
  // of restart indices only exists from 3.1 on.
  auto out = run_probe("core", {"decisions"}, "QELGL_FORCE_VERSION", "3.0");
  EXPECT_EQ(out["GL_ARB_direct_state_access"], "2");
  EXPECT_EQ(out["GL_QEL_primitive_restart"], "0");
  // The clear-buffer pseudo-extension stays at level 2 under the forced 3.0.
  EXPECT_EQ(out["GL_QEL_clear_buffer"], "2");
}

struct AtLeastCase { const char *profile; const char *required; const char *removed; const char *want; };
// Each case gives the required version and the removal version. A removal version of 0.0 does not
// count as removed. In core at 4.5, removal at 3.2 fails the test while removal at 4.6 does not,
// and compat ignores removal.
const AtLeastCase at_least_cases[] = {
  {"core", "4.0", "3.2", "0"},
  {"compat", "4.0", "3.2", "1"},
  {"core", "4.0", "0.0", "1"},
  {"compat", "4.0", "0.0", "1"},
  {"core", "4.6", "0.0", "0"},
  {"core", "4.5", "4.6", "1"},
};

// The probe reports "compatibility" as 1 only for the compat profile. The at_least line echoes
// both versions before the result.
TEST(Extensions, VersionTestsHonourTheRemovalVersionInCoreProfilesOnly) {
  for (const auto &c: at_least_cases) {
    auto out = run_probe(c.profile, {"versions", "at-least", c.required, c.removed});
    EXPECT_EQ(out["compatibility"], std::string(c.profile) == "compat" ? "1" : "0");
    EXPECT_EQ(out["at_least"], std::string(c.required) + " " + c.removed + " " + c.want) << c.profile;
  }
}

// A version test before any device is current throws invalid_operation, and the same test after
// one exists answers 1.
TEST(Extensions, ATestBeforeAnyDeviceThrowsAndALaterOneDecides) {
  auto out = run_probe("core", {"early"});
  EXPECT_EQ(out["early"], "Qel::GL::invalid_operation: no current device");
  EXPECT_EQ(out["after"], "1");
}

}  // namespace extension_test
}  // namespace
