#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_MULTISAMPLE_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_MULTISAMPLE_H

#include "gl/core/texture.h"

namespace Qel::GL {

// The GL half of a Texture2DMultisample: storage only, no uploads.
class OpenGLTexture2DMultisample: public Texture {
public:
  // Whether or not the object exists.
  std::uint64_t get_data_size() const override;

protected:
  // Requires GL_ARB_texture_multisample.
  OpenGLTexture2DMultisample();

  void allocate();
};

}  // namespace Qel::GL

#endif
