#ifndef QEL_GL_CORE_TEXTURE_2D_ARRAY_H
#define QEL_GL_CORE_TEXTURE_2D_ARRAY_H

#include "gl/backends/opengl/texture_2d_array.h"

namespace Qel::GL {

// Equally sized 2D layers sampled with a layer index; the depth of its Texture3D base is
// the layer count.
class Texture2DArray: public OpenGLTexture2DArray {
public:
  Texture2DArray() = default;

  // One whole layer of a level. std::out_of_range "Texture2DArray::layer_image" for a
  // level or layer outside.
  void layer_image(unsigned level, unsigned layer, const void *data);
};

}  // namespace Qel::GL

#endif
