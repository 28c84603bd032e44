#ifndef QEL_GL_CORE_TEXTURE_2D_H
#define QEL_GL_CORE_TEXTURE_2D_H

#include <cstdint>
#include "gl/backends/opengl/texture_2d.h"

namespace Qel::GL {

struct LevelSize2D {
  unsigned width;
  unsigned height;
};

// The ordinary two-dimensional texture: attachments, images, material maps, lookup tables.
class Texture2D: public OpenGLTexture2D {
public:
  class AsyncTransfer;

  Texture2D() = default;

  // Once: size 0 throws std::invalid_argument "Texture2D::storage"; another format, size
  // or nonzero level count than the existing storage throws incompatible_data
  // "Texture2D::storage". levels 0: the full chain.
  void storage(PixelFormat format, unsigned width, unsigned height, unsigned levels = 0);
  // invalid_operation "Texture2D::sub_image" without storage; std::out_of_range
  // "Texture2D::sub_image" for a level or rectangle outside (of the level-0 size).
  void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void *data);
  void image(unsigned level, const void *data) override;

  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  // Halved per level, each at least 1 while the other is not 0.
  LevelSize2D get_level_size(unsigned level) const;

private:
  unsigned width = 0;
  unsigned height = 0;
};

// One pending upload of a rectangle of one level through a mapped staging buffer: the
// pixels are written to get_address, in the texture's layout, and reach the texture when
// the transfer ends. Move-only.
class Texture2D::AsyncTransfer: public OpenGLTexture2D::AsyncTransfer {
public:
  AsyncTransfer() = default;
  // The rectangle is checked as by sub_image.
  AsyncTransfer(Texture2D &texture, unsigned level, unsigned x, unsigned y, unsigned width, unsigned height);
  AsyncTransfer(AsyncTransfer &&other) noexcept;
  AsyncTransfer &operator=(AsyncTransfer &&other);
  ~AsyncTransfer();

  void *get_address() const { return dest; }
  std::uint64_t get_size() const { return size; }

private:
  friend class OpenGLTexture2D::AsyncTransfer;

  void complete();

  Texture2D *texture = nullptr;
  unsigned level = 0;
  unsigned x = 0;
  unsigned y = 0;
  unsigned width = 0;
  unsigned height = 0;
  std::uint64_t size = 0;
  void *dest = nullptr;
};

}  // namespace Qel::GL

#endif
