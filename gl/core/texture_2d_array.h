#ifndef QEL_GL_CORE_TEXTURE_2D_ARRAY_H
#define QEL_GL_CORE_TEXTURE_2D_ARRAY_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/texture_2d_array.h"

namespace Qel::GL {

// Equally sized 2D layers sampled with a layer index; the depth of its Texture3D base is
// the layer count.
class Texture2DArray: public OpenGLTexture2DArray {
public:
  class Loader;

  Texture2DArray() = default;

  // One whole layer of a level; sampling reaches the level once all its layers are
  // filled. std::out_of_range "Texture2DArray::layer_image" for a level or layer outside.
  void layer_image(unsigned level, unsigned layer, const void *data);
  // The same from an image of the level's size with the components and type of the
  // format (not its colour space): invalid_operation "Texture2DArray::layer_image"
  // without storage, incompatible_data "Texture2DArray::layer_image" for another image.
  void layer_image(unsigned level, unsigned layer, const Graphics::Image &image);

private:
  std::vector<std::uint8_t> filled_layers;  // per level, then layer
};

// The 3D loader's statements, the depth being the layer count, and "external_image" with
// a layer index and a file name: level 0 of that layer, into existing storage.
class Texture2DArray::Loader: public DataFile::DerivedObjectLoader<Texture2DArray, Texture3D::Loader> {
public:
  explicit Loader(Texture2DArray &texture);
  Loader(Texture2DArray &texture, DataFile::Collection &collection);

private:
  void external_layer_image(unsigned layer, const std::string &name);
};

}  // namespace Qel::GL

#endif
