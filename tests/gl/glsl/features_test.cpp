/*
 * Tests that Features, the set of GLSL capabilities a shader target offers, is filled in from a
 * graphics api and version, and that an unknown api is rejected. describe flattens a whole
 * Features value into one string, so each case is a single EXPECT_EQ whose failure prints every
 * field at once. The tables pair an api and version with that expected string, and the loops run
 * each row through Features::from_api_version or Features::latest.
 */
#include "gl/glsl/features.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {
namespace features_test {

namespace {

using Qel::GL::Version;
using Qel::GL::SL::Features;

// "api <api> glsl <version>:" then the names of the set flags in field order, then
// "| <constant id> <uniform> <texture> <storage texture> <storage buffer>".
std::string describe(const Features &f) {
  std::ostringstream out;
  out << "api " << f.target_api << " glsl " << f.glsl_version << ":";
  // The array order fixes the order of names in the output. A flag that is in Features but missing
  // here is never checked by any test.
  const std::pair<bool, const char *> flags[] = {
      {f.arb_enhanced_layouts, "enhanced_layouts"},
      {f.arb_explicit_attrib_location, "explicit_attrib_location"},
      {f.arb_explicit_uniform_location, "explicit_uniform_location"},
      {f.arb_gpu_shader5, "gpu_shader5"},
      {f.arb_separate_shader_objects, "separate_shader_objects"},
      {f.arb_shader_image_load_store, "shader_image_load_store"},
      {f.gl40_es32_feature, "gl40_es32"},
      {f.arb_uniform_buffer_object, "uniform_buffer_object"},
      {f.arb_shader_storage_buffer_object, "shader_storage_buffer_object"},
      {f.ext_gpu_shader4, "gpu_shader4"},
      {f.ext_texture_array, "texture_array"},
  };
  // Only set flags are written, so a value with none set reads "api 0 glsl 0.0: | …", with nothing
  // between the colon and the bar.
  for (const auto &[set, name] : flags)
    if (set)
      out << ' ' << name;
  // The five ranges follow the flags in the order the header comment gives, separated by single
  // spaces.
  out << " | " << f.constant_id_range << ' ' << f.uniform_binding_range << ' ' << f.texture_binding_range << ' '
      << f.storage_texture_binding_range << ' ' << f.storage_buffer_binding_range;
  return out.str();
}

// Every flag name in describe's order, each with its leading space, so "api 1 glsl 3.20:" +
// all_flags is the expected text when every flag is set.
const char *const all_flags =
    " enhanced_layouts explicit_attrib_location explicit_uniform_location gpu_shader5 separate_shader_objects"
    " shader_image_load_store gl40_es32 uniform_buffer_object shader_storage_buffer_object gpu_shader4"
    " texture_array";

TEST(Features, DefaultsToTheSmallestTarget) {
  // A default-constructed Features has api 0, version 0.0, no flags, and the same ranges as OpenGL
  // 1.3 in the first api case.
  EXPECT_EQ(describe(Features()), "api 0 glsl 0.0: | 2147483648 24 16 8 8");
}

struct ApiCase {
  Qel::GL::GraphicsApi api;
  Version version;
  std::string want;
};

// Each row gives the expected describe text for Features::from_api_version(api, version). A
// version not listed here is not checked.
const ApiCase api_cases[] = {
    // Desktop OpenGL 2.0 to 3.2 pair with GLSL 1.10 to 1.50; the texture range is 32 from 1.4.
    {0, {1, 3}, "api 0 glsl 1.30: | 2147483648 24 16 8 8"},
    {0, {2, 0}, "api 0 glsl 1.10: | 2147483648 24 32 8 8"},
    {0, {2, 1}, "api 0 glsl 1.20: gpu_shader4 | 2147483648 24 32 8 8"},
    {0, {3, 0}, "api 0 glsl 1.30: gpu_shader4 texture_array | 2147483648 24 32 8 8"},
    // Uniform buffers come with 3.2, a range of 36 only with 3.3.
    {0, {3, 1}, "api 0 glsl 1.40: gpu_shader4 texture_array | 2147483648 24 32 8 8"},
    {0, {3, 2}, "api 0 glsl 1.50: uniform_buffer_object gpu_shader4 texture_array | 2147483648 24 48 8 8"},
    {0, {3, 3},
     "api 0 glsl 3.30: explicit_attrib_location uniform_buffer_object gpu_shader4 texture_array"
     " | 2147483648 36 48 8 8"},
    {0, {4, 0},
     "api 0 glsl 4.0: explicit_attrib_location gpu_shader5 gl40_es32 uniform_buffer_object gpu_shader4"
     " texture_array | 2147483648 60 80 8 8"},
    {0, {4, 2},
     "api 0 glsl 4.20: explicit_attrib_location gpu_shader5 separate_shader_objects shader_image_load_store"
     " gl40_es32 uniform_buffer_object shader_storage_buffer_object gpu_shader4 texture_array"
     " | 2147483648 60 80 8 8"},
    {0, {4, 3},
     "api 0 glsl 4.30: explicit_attrib_location explicit_uniform_location gpu_shader5 separate_shader_objects"
     " shader_image_load_store gl40_es32 uniform_buffer_object shader_storage_buffer_object gpu_shader4"
     " texture_array | 2147483648 84 96 8 8"},
    {0, {4, 4}, std::string("api 0 glsl 4.40:") + all_flags + " | 2147483648 84 96 8 8"},
    // OpenGL ES 2.0 has GLSL ES 1.00; its storage ranges are 4 throughout.
    {1, {2, 0}, "api 1 glsl 1.0: | 2147483648 24 8 4 4"},
    {1, {3, 0},
     "api 1 glsl 3.0: explicit_attrib_location uniform_buffer_object gpu_shader4 texture_array"
     " | 2147483648 24 32 4 4"},
    {1, {3, 1},
     "api 1 glsl 3.10: explicit_attrib_location explicit_uniform_location separate_shader_objects"
     " shader_image_load_store uniform_buffer_object shader_storage_buffer_object gpu_shader4 texture_array"
     " | 2147483648 36 48 4 4"},
    {1, {3, 2}, std::string("api 1 glsl 3.20:") + all_flags + " | 2147483648 72 96 4 4"},
    // The SPIR-V target ignores the version.
    {2, {0, 0}, "api 2 glsl 4.60: | 2147483648 72 96 24 24"},
    {2, {1, 2}, "api 2 glsl 4.60: | 2147483648 72 96 24 24"},
    {2, {9, 9}, "api 2 glsl 4.60: | 2147483648 72 96 24 24"},
};

TEST(Features, FollowTheCoreOfEachApiVersion) {
  // The streamed api and version label a failing row, since every row is checked in the same test.
  for (const auto &c : api_cases)
    EXPECT_EQ(describe(Features::from_api_version(c.api, c.version)), c.want) << c.api << ' ' << c.version;
}

TEST(Features, LatestIsTheNewestVersionOfEachApi) {
  // Calling latest(0) matches the 4.4 row in flags and ranges but reports version 4.60.
  EXPECT_EQ(describe(Features::latest(0)), std::string("api 0 glsl 4.60:") + all_flags + " | 2147483648 84 96 8 8");
  EXPECT_EQ(describe(Features::latest(1)), std::string("api 1 glsl 3.20:") + all_flags + " | 2147483648 72 96 4 4");
  EXPECT_EQ(describe(Features::latest(2)), "api 2 glsl 4.60: | 2147483648 72 96 24 24");
}

TEST(Features, RejectAnUnknownApi) {
  struct Case {
    // Wrapping each builder as a function pointer lets one try block check both entry points in
    // turn.
    Features (*build)();
    const char *want;
  };
  const Case cases[] = {
      {[] { return Features::latest(3); }, "Features::latest"},
      {[] { return Features::from_api_version(3, Version(4, 6)); }, "Features::from_api_version"},
  };
  for (const auto &c : cases) {
    try {
      c.build();
      // Reached only when build returned normally, so a missing throw is reported instead of
      // passing silently.
      ADD_FAILURE() << c.want << " did not throw";
    } catch (const std::invalid_argument &e) {
      // The message must equal the builder's name exactly. An exception of any other type escapes
      // this catch and fails the test through gtest.
      EXPECT_STREQ(e.what(), c.want);
    }
  }
}

}  // namespace

}  // namespace features_test
}  // namespace
