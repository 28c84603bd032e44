#ifndef QEL_GL_CORE_TEXTURE_CUBE_H
#define QEL_GL_CORE_TEXTURE_CUBE_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/texture_cube.h"
#include "math/vector.h"
#include "strings/lexical.h"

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

// Exactly the six upper-case names.
void operator>>(const LexicalBuffer &buffer, TextureCubeFace &face);

// Six square faces of one size, each with its own mipmap chain. A whole level is the six
// faces one after another in face order.
class TextureCube: public OpenGLTextureCube {
public:
  class Loader;
  using Direction = LinAl::Vector<float, 3>;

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
  // The same from `size` bytes; incompatible_data "TextureCube::image" unless they are
  // exactly the face's.
  void image(TextureCubeFace face, unsigned level, const void *data, std::uint64_t size);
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

  // The direction a face looks along, and the directions in which its texture coordinates
  // s and t grow, as GL selects faces.
  static const Direction &get_face_direction(TextureCubeFace face);
  static const Direction &get_s_direction(TextureCubeFace face);
  static const Direction &get_t_direction(TextureCubeFace face);
  // From the centre through the centre of texel (u, v) of the face at level 0; not
  // normalised, ±1 along the face's axis.
  Direction get_texel_direction(TextureCubeFace face, unsigned u, unsigned v) const;

private:
  unsigned size = 0;
  std::vector<std::uint8_t> filled_faces;  // per level, a bit per face wholly uploaded
};

// "storage" with a format, a face size and optionally a level count, and per-face forms
// of "external_image", "image_data" and "raw_data" that take the face's name first. The
// base's one-argument image statements load a stacked image.
class TextureCube::Loader: public DataFile::DerivedObjectLoader<TextureCube, Texture::Loader> {
public:
  explicit Loader(TextureCube &texture);
  Loader(TextureCube &texture, DataFile::Collection &collection);

private:
  void add_keywords();
  void storage(PixelFormat format, unsigned size);
  void storage_levels(PixelFormat format, unsigned size, unsigned levels);
  void external_image(TextureCubeFace face, const std::string &name);
  void image_data(TextureCubeFace face, const std::string &bytes);
  void raw_data(TextureCubeFace face, const std::string &bytes);
};

}  // namespace Qel::GL

#endif
