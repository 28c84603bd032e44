#include "gl/core/texture_2d_array.h"

#include <stdexcept>

namespace Qel::GL {

void Texture2DArray::layer_image(unsigned level, unsigned layer, const void *data) {
  if (level >= levels || layer >= get_depth())
    throw std::out_of_range("Texture2DArray::layer_image");
  LevelSize3D size = get_level_size(level);
  sub_image(level, 0, 0, layer, size.width, size.height, 1, data);
}

}  // namespace Qel::GL
