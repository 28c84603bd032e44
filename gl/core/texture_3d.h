#ifndef QEL_GL_CORE_TEXTURE_3D_H
#define QEL_GL_CORE_TEXTURE_3D_H

#include "gl/backends/opengl/texture_3d.h"

namespace Qel::GL {

struct LevelSize3D {
  unsigned width;
  unsigned height;
  unsigned depth;
};

// A volume of width, height and depth, or, as the base of Texture2DArray, a stack of
// layers whose count stays from level to level. A whole level is its slices or layers
// one after another.
class Texture3D: public OpenGLTexture3D {
public:
  class Loader;

  Texture3D() = default;

  // The rules of Texture2D::storage, with "Texture3D::storage" (also for arrays).
  void storage(PixelFormat format, unsigned width, unsigned height, unsigned depth, unsigned levels = 0);
  // invalid_operation "Texture3D::sub_image" without storage; std::out_of_range
  // "Texture3D::sub_image" outside the level.
  void sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned width, unsigned height, unsigned depth,
                 const void *data);
  using Texture::image;
  void image(unsigned level, const void *data) override;
  // The slices or layers as a column of squares, slice 0 at the bottom; incompatible_data
  // "Texture3D::load_image" unless the height is a whole multiple of a nonzero width.
  void image(const Graphics::Image &image, unsigned levels) override;
  std::uint64_t get_level_data_size(unsigned level) const override;

  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  unsigned get_depth() const { return depth; }
  LevelSize3D get_level_size(unsigned level) const;

protected:
  explicit Texture3D(std::uint32_t target): OpenGLTexture3D(target) { }

private:
  unsigned width = 0;
  unsigned height = 0;
  unsigned depth = 0;
};

// "storage" with a format, width, height, depth (or layer count) and optionally a level
// count.
class Texture3D::Loader: public DataFile::DerivedObjectLoader<Texture3D, Texture::Loader> {
public:
  explicit Loader(Texture3D &texture);
  Loader(Texture3D &texture, DataFile::Collection &collection);

private:
  void add_keywords();
  void storage(PixelFormat format, unsigned width, unsigned height, unsigned depth);
  void storage_levels(PixelFormat format, unsigned width, unsigned height, unsigned depth, unsigned levels);
};

}  // namespace Qel::GL

#endif
