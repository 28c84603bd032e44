/*
 * Builds the Features of a target from an API and that API's own version. from_api_version
 * dispatches to one setter per API; each setter derives the GLSL version, turns each optional flag
 * on when the API version reaches the flag's threshold in the table, and sets the binding ranges.
 * Fields a setter leaves alone keep the struct's defaults, so OpenGL keeps the default storage
 * binding ranges and Vulkan keeps every flag false.
 */
#include "gl/glsl/features.h"

#include <stdexcept>

namespace Qel::GL::SL {

namespace {

// The API version from which each flag's feature is core, on OpenGL and on OpenGL ES.
struct FlagThreshold {
  bool Features::*flag;
  Version opengl;
  Version opengl_es;
};

// Each of the flags of Features has one row here; a flag without a row would stay false for every
// API version.
const FlagThreshold flag_thresholds[] = {
    {&Features::arb_enhanced_layouts, {4, 4}, {3, 2}},
    {&Features::arb_explicit_attrib_location, {3, 3}, {3, 0}},
    {&Features::arb_explicit_uniform_location, {4, 3}, {3, 1}},
    {&Features::arb_gpu_shader5, {4, 0}, {3, 2}},
    {&Features::arb_separate_shader_objects, {4, 1}, {3, 1}},
    {&Features::arb_shader_image_load_store, {4, 2}, {3, 1}},
    {&Features::gl40_es32_feature, {4, 0}, {3, 2}},
    {&Features::arb_uniform_buffer_object, {3, 2}, {3, 0}},
    {&Features::arb_shader_storage_buffer_object, {4, 2}, {3, 1}},
    {&Features::ext_gpu_shader4, {2, 1}, {3, 0}},
    {&Features::ext_texture_array, {3, 0}, {3, 0}},
};

// OpenGL 2.1 gives 1, 10*1+10 = 1.20; 3.2 gives 1, 10*2+30 = 1.50; 3.3 gives 3.30 and 4.6 gives
// 4.60.
void set_opengl(Features &features, const Version &v) {
  // OpenGL 2.0 to 3.2 came with GLSL 1.10 to 1.50; from 3.3 on the numbers agree.
  // Version cuts the minor number to 16 bits.
  if (v.major == 2)
    features.glsl_version = Version(1, 10 * v.minor + 10);
  else if (v.major == 3 && v.minor <= 2)
    features.glsl_version = Version(1, 10 * v.minor + 30);
  else
    features.glsl_version = Version(v.major, 10 * v.minor);
  // Thresholds compare the API version, not the GLSL one: OpenGL 3.3 gets explicit attrib location
  // and uniform buffers but not gpu_shader5.
  for (const FlagThreshold &t : flag_thresholds)
    features.*t.flag = v >= t.opengl;
  // Each range takes the value of the highest threshold reached; OpenGL 4.1 gets 60 uniform and 80
  // texture bindings.
  features.uniform_binding_range = v >= Version(4, 3) ? 84 : v >= Version(4, 0) ? 60 : v >= Version(3, 3) ? 36 : 24;
  features.texture_binding_range = v >= Version(4, 3)   ? 96
                                   : v >= Version(4, 0) ? 80
                                   : v >= Version(3, 2) ? 48
                                   : v >= Version(1, 4) ? 32
                                                        : 16;
}

// Every ES 2.x maps to GLSL ES 1.00 whatever its minor number; ES 3.1 gives 3.10.
void set_opengl_es(Features &features, const Version &v) {
  if (v.major == 2)
    features.glsl_version = Version(1, 0);
  else
    features.glsl_version = Version(v.major, 10 * v.minor);
  for (const FlagThreshold &t : flag_thresholds)
    features.*t.flag = v >= t.opengl_es;
  features.uniform_binding_range = v >= Version(3, 2) ? 72 : v >= Version(3, 1) ? 36 : 24;
  features.texture_binding_range = v >= Version(3, 2)   ? 96
                                   : v >= Version(3, 1) ? 48
                                   : v >= Version(3, 0) ? 32
                                                        : 8;
  // Unlike set_opengl, the storage ranges are set here, to the same value for every ES version.
  features.storage_texture_binding_range = 4;
  features.storage_buffer_binding_range = 4;
}

// The API version is not read: every Vulkan target gets GLSL 4.60 and the fixed ranges.
void set_vulkan(Features &features) {
  features.glsl_version = Version(4, 60);
  features.uniform_binding_range = 72;
  features.texture_binding_range = 96;
  features.storage_texture_binding_range = 24;
  features.storage_buffer_binding_range = 24;
}

}  // namespace

Features Features::from_api_version(GraphicsApi api, const Version &api_version) {
  Features features;
  features.target_api = api;
  // Provisional only: each setter overwrites glsl_version, and an unknown API throws before it is
  // returned.
  features.glsl_version = api_version;
  if (api == OPENGL)
    set_opengl(features, api_version);
  else if (api == OPENGL_ES)
    set_opengl_es(features, api_version);
  else if (api == VULKAN)
    set_vulkan(features);
  else
    throw std::invalid_argument("Features::from_api_version");
  return features;
}

Features Features::latest(GraphicsApi api) {
  if (api == OPENGL)
    return from_api_version(api, Version(4, 6));
  if (api == OPENGL_ES)
    return from_api_version(api, Version(3, 2));
  if (api == VULKAN)
    return from_api_version(api, Version(1, 2));
  throw std::invalid_argument("Features::latest");
}

}  // namespace Qel::GL::SL
