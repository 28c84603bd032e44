#ifndef QEL_GL_GLSL_FEATURES_H
#define QEL_GL_GLSL_FEATURES_H

#include <cstdint>

#include "gl/version.h"

namespace Qel::GL::SL {

// What shader code may use on one target: the API, the shading-language version, the
// optional language features (each tied to one extension) and the number of binding points
// of each kind. As the compiler's target a flag means the feature is usable; as a stage's
// required features it means the stage's text must enable the extension.
struct Features {
  GraphicsApi target_api = OPENGL;
  Version glsl_version;
  bool arb_enhanced_layouts = false;
  bool arb_explicit_attrib_location = false;
  bool arb_explicit_uniform_location = false;
  bool arb_gpu_shader5 = false;
  bool arb_separate_shader_objects = false;
  bool arb_shader_image_load_store = false;
  // Core in OpenGL 4.0 and OpenGL ES 3.2; no extension line is written for it.
  bool gl40_es32_feature = false;
  bool arb_uniform_buffer_object = false;
  bool arb_shader_storage_buffer_object = false;
  bool ext_gpu_shader4 = false;
  bool ext_texture_array = false;
  // Automatic specialization constant ids are taken modulo this.
  std::uint32_t constant_id_range = 0x80000000;
  std::uint32_t uniform_binding_range = 24;
  std::uint32_t texture_binding_range = 16;
  std::uint32_t storage_texture_binding_range = 8;
  std::uint32_t storage_buffer_binding_range = 8;

  // What the core of an API version offers, api_version being the API's own version
  // (OpenGL 3.3, OpenGL ES 3.1). std::invalid_argument for an unknown API.
  static Features from_api_version(GraphicsApi api, const Version &api_version);
  // The newest version of the API: OpenGL 4.6, OpenGL ES 3.2, SPIR-V for Vulkan 1.2.
  static Features latest(GraphicsApi api);
};

}  // namespace Qel::GL::SL

#endif
