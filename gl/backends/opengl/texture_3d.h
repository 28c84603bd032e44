#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_3D_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_3D_H

#include "gl/core/texture.h"

namespace Qel::GL {

// The GL half of a Texture3D and, through its other target, of a Texture2DArray: both
// are allocated and uploaded as boxes.
class OpenGLTexture3D: public Texture {
public:
  // Layers of an array keep their count from level to level.
  bool is_array() const;

protected:
  // Requires GL_EXT_texture3D.
  OpenGLTexture3D();
  // For 2D arrays, whose own half requires what they need.
  explicit OpenGLTexture3D(std::uint32_t target);

  void allocate();
  void sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned width, unsigned height, unsigned depth,
                 const void *data);
};

}  // namespace Qel::GL

#endif
