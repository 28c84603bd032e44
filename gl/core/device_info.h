#ifndef QEL_GL_CORE_DEVICE_INFO_H
#define QEL_GL_CORE_DEVICE_INFO_H

#include <cstdint>
#include "gl/glsl/features.h"
#include "gl/version.h"

namespace Qel::GL {

// What the driver offers. Each default stays where the extension of its query is missing.
struct DeviceLimits {
  std::uint32_t max_clip_planes = 6;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_texture_bindings = 16;
  std::uint32_t max_storage_texture_bindings = 8;
  std::uint32_t max_storage_buffer_bindings = 8;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_samples = 4;
  std::uint32_t max_texture_size = 1024;
  std::uint32_t max_array_texture_layers = 256;
  std::uint32_t max_uniform_bindings = 24;
  // Bytes; OpenGL guarantees 16384.
  std::uint32_t max_uniform_block_size = 16384;
  std::uint32_t uniform_buffer_alignment = 256;
  float max_anisotropy = 1.0f;
};

struct DeviceInfo {
  GraphicsApi api = 0;
  Version api_version;
  DeviceLimits limits;
  // The target for which the device's programs are compiled.
  SL::Features glsl_features;
};

}  // namespace Qel::GL

#endif
