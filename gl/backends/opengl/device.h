#ifndef QEL_GL_BACKENDS_OPENGL_DEVICE_H
#define QEL_GL_BACKENDS_OPENGL_DEVICE_H

#include <cstdint>
#include <vector>
#include "core/noncopyable.h"
#include "graphics/gl_context.h"
#include "gl/core/device_info.h"

namespace Qel::GL {

class OpenGLBuffer;
class OpenGLPipelineState;
class OpenGLTexture;

// The GL half of the device: the context, and the record of what is bound through which
// the back end leaves out GL calls that would change nothing. The record owns nothing;
// the objects it names clear their entries when they are destroyed.
class OpenGLDevice: public NonCopyable {
public:
  // Double buffered, core profile, the newest version; no alpha, stencil or multisampling.
  static Graphics::GLOptions create_default_options();

  Graphics::GLContext &get_context() { return context; }

private:
  Graphics::GLContext context;

public:
  const OpenGLPipelineState *last_pipeline = nullptr;
  std::vector<std::uint32_t> bound_tex_targets;        // per texture unit; 0: none
  std::vector<std::uint8_t> bound_storage_textures;    // per image unit; non-zero: in use
  std::vector<std::uint8_t> bound_uniform_blocks;      // per uniform-buffer binding
  std::vector<std::uint8_t> bound_storage_buffers;     // per shader-storage binding
  std::uint32_t primitive_restart_index = 0;           // 0: none set
  std::uint32_t n_clip_distances = 0;                  // GL_CLIP_DISTANCEi enabled
  OpenGLBuffer *scratch_buffer = nullptr;              // bound to GL_ARRAY_BUFFER
  OpenGLTexture *scratch_texture = nullptr;            // bound on texture unit 0

protected:
  // The context is current afterwards.
  OpenGLDevice(Graphics::Window &, const Graphics::GLOptions &);

  // Reads the versions, limits and shading-language features of the context and sizes
  // the binding record by the limits. The device must be current: the extension tests
  // read its API version, which is stored first.
  void fill_info(DeviceInfo &);
};

}  // namespace Qel::GL

#endif
