#ifndef QEL_GL_CORE_TEXTURE_CUBE_H
#define QEL_GL_CORE_TEXTURE_CUBE_H

#include <cstdint>
#include "gl/backends/opengl/texture_cube.h"

namespace Qel::GL {

// The faces in the order of GL's face targets.
enum TextureCubeFace : std::uint32_t {
  POSITIVE_X = 0,
  NEGATIVE_X = 1,
  POSITIVE_Y = 2,
  NEGATIVE_Y = 3,
  POSITIVE_Z = 4,
  NEGATIVE_Z = 5,
};

// Six square faces of one size, each with its own mipmap chain. A whole level is the six
// faces one after another in face order.
class TextureCube: public OpenGLTextureCube {
public:
  TextureCube() = default;

  // The rules of Texture2D::storage, with "TextureCube::storage".
  void storage(PixelFormat format, unsigned size, unsigned levels = 0);
  // invalid_operation "TextureCube::sub_image" without storage; std::out_of_range
  // "TextureCube::sub_image" outside the level; a face above 5 reaches the GL half, which
  // refuses it on the bound path.
  void sub_image(TextureCubeFace face, unsigned level, unsigned x, unsigned y, unsigned width, unsigned height,
                 const void *data);
  using Texture::image;
  void image(TextureCubeFace face, unsigned level, const void *data);
  // All six faces of the level from consecutive data.
  void image(unsigned level, const void *data) override;
  // One face from a square image; storage as by the image, incompatible_data
  // "TextureCube::image" for an image that is not square.
  void image(TextureCubeFace face, const Graphics::Image &image);
  // The six faces stacked in face order, POSITIVE_X at the bottom. Existing storage must
  // have the face size and the components and type (not the colour space);
  // incompatible_data "TextureCube::image" otherwise or unless six faces tall.
  void image(const Graphics::Image &image, unsigned levels) override;
  std::uint64_t get_level_data_size(unsigned level) const override;

  unsigned get_size() const { return size; }
  unsigned get_level_size(unsigned level) const { return level < 32 ? size >> level : 0; }

private:
  unsigned size = 0;
};

}  // namespace Qel::GL

#endif
