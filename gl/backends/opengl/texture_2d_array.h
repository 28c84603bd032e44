#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_ARRAY_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_ARRAY_H

#include "gl/core/texture_3d.h"

namespace Qel::GL {

// The GL half of a Texture2DArray: a Texture3D on the array target.
class OpenGLTexture2DArray: public Texture3D {
protected:
  // Requires GL_EXT_texture_array.
  OpenGLTexture2DArray();
};

}  // namespace Qel::GL

#endif
