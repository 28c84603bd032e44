#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_CUBE_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_CUBE_H

#include "gl/core/texture.h"

namespace Qel::GL {

// The GL half of a TextureCube.
class OpenGLTextureCube: public Texture {
public:
  // All six faces.

protected:
  // Requires GL_ARB_texture_cube_map; the first cube enables seamless filtering across
  // faces where the driver offers it.
  OpenGLTextureCube();

  void allocate();
  void sub_image(unsigned face, unsigned level, unsigned x, unsigned y, unsigned width, unsigned height,
                 const void *data);
};

}  // namespace Qel::GL

#endif
