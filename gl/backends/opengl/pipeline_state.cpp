#include "gl/backends/opengl/pipeline_state.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"

namespace Qel::GL {

OpenGLPipelineState::~OpenGLPipelineState() {
  if (device)
    device->last_pipeline = nullptr;
}

void OpenGLPipelineState::forget_last(OpenGLDevice &dev) {
  if (dev.last_pipeline)
    dev.last_pipeline->device = nullptr;
  dev.last_pipeline = nullptr;
}

void OpenGLPipelineState::reset_gl_state() {
  Device &dev = Device::get_current();
  if (!dev.last_pipeline)
    return;

  glUseProgram(0);
  glBindVertexArray(0);
  for (unsigned i = 0; i < dev.n_clip_distances; ++i)
    glDisable(GL_CLIP_DISTANCE0 + i);
  dev.n_clip_distances = 0;

  const bool dsa = static_cast<bool>(ARB_direct_state_access);
  for (std::size_t i = 0; i < dev.bound_tex_targets.size(); ++i) {
    std::uint32_t &target = dev.bound_tex_targets[i];
    if (!target)
      continue;
    if (dsa)
      glBindTextureUnit(static_cast<GLuint>(i), 0);
    else {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(target, 0);
    }
    target = 0;
  }
  for (std::size_t i = 0; i < dev.bound_storage_textures.size(); ++i)
    if (dev.bound_storage_textures[i]) {
      glBindImageTexture(static_cast<GLuint>(i), 0, 0, GL_TRUE, 0, GL_READ_ONLY, GL_RGBA8);
      dev.bound_storage_textures[i] = 0;
    }
  for (std::size_t i = 0; i < dev.bound_uniform_blocks.size(); ++i)
    if (dev.bound_uniform_blocks[i]) {
      glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
      dev.bound_uniform_blocks[i] = 0;
    }
  for (std::size_t i = 0; i < dev.bound_storage_buffers.size(); ++i)
    if (dev.bound_storage_buffers[i]) {
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
      dev.bound_storage_buffers[i] = 0;
    }

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  forget_last(dev);
}

}  // namespace Qel::GL
