#ifndef QEL_GL_CORE_TEXTURE_1D_H
#define QEL_GL_CORE_TEXTURE_1D_H

#include "gl/backends/opengl/texture_1d.h"

namespace Qel::GL {

// A row of texels with a mipmap chain: lookup curves.
class Texture1D: public OpenGLTexture1D {
public:
  class Loader;

  Texture1D() = default;

  // The rules of Texture2D::storage, with "Texture1D::storage".
  void storage(PixelFormat format, unsigned width, unsigned levels = 0);
  // invalid_operation "Texture1D::sub_image" without storage; std::out_of_range
  // "Texture1D::sub_image" outside the level.
  void sub_image(unsigned level, unsigned x, unsigned width, const void *data);
  using Texture::image;
  void image(unsigned level, const void *data) override;
  // An image one pixel high; incompatible_data "Texture1D::image" for any other.
  void image(const Graphics::Image &image, unsigned levels) override;
  std::uint64_t get_level_data_size(unsigned level) const override;

  unsigned get_width() const { return width; }
  // Halved per level, 0 beyond the chain.
  unsigned get_level_size(unsigned level) const { return level < 32 ? width >> level : 0; }

private:
  unsigned width = 0;
};

// "storage" with a format, a width and optionally a level count.
class Texture1D::Loader: public DataFile::DerivedObjectLoader<Texture1D, Texture::Loader> {
public:
  explicit Loader(Texture1D &texture);
  Loader(Texture1D &texture, DataFile::Collection &collection);

private:
  void add_keywords();
  void storage(PixelFormat format, unsigned width);
  void storage_levels(PixelFormat format, unsigned width, unsigned levels);
};

}  // namespace Qel::GL

#endif
