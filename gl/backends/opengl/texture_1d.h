#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_1D_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_1D_H

#include "gl/core/texture.h"

namespace Qel::GL {

// The GL half of a Texture1D.
class OpenGLTexture1D: public Texture {
protected:
  // Requires GL_QEL_texture1D.
  OpenGLTexture1D();

  void allocate();
  void sub_image(unsigned level, unsigned x, unsigned width, const void *data);
};

}  // namespace Qel::GL

#endif
