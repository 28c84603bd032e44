#ifndef QEL_GL_CORE_TEXTURE_2D_H
#define QEL_GL_CORE_TEXTURE_2D_H

#include <cstdint>
#include <memory>
#include "gl/backends/opengl/texture_2d.h"
#include "graphics/image.h"

namespace Qel::DataFile {
class RawData;
}

namespace Qel::Graphics {
class ImageLoader;
}

namespace Qel::GL {

struct LevelSize2D {
  unsigned width;
  unsigned height;
};

// The ordinary two-dimensional texture: attachments, images, material maps, lookup tables.
// Images loaded by a resource manager go through AsyncLoader, which decodes straight into
// a mapped staging buffer.
class Texture2D: public OpenGLTexture2D {
public:
  class AsyncTransfer;
  class AsyncLoader;
  class Loader;

  Texture2D() = default;
  // Leaves its manager while it can still be unloaded as a 2D texture.
  ~Texture2D() override;

  // Once: size 0 throws std::invalid_argument "Texture2D::storage"; another format, size
  // or nonzero level count than the existing storage throws incompatible_data
  // "Texture2D::storage". levels 0: the full chain. After unload, the same values make
  // the GL storage again.
  void storage(PixelFormat format, unsigned width, unsigned height, unsigned levels = 0);
  // invalid_operation "Texture2D::sub_image" without storage; std::out_of_range
  // "Texture2D::sub_image" for a level or rectangle outside that level.
  void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void *data);
  using Texture::image;
  void image(unsigned level, const void *data) override;
  // Storage must match the image's size and layout when it exists.
  void image(const Graphics::Image &image, unsigned levels) override;
  std::uint64_t get_level_data_size(unsigned level) const override;

  // A loader over the stream, which stays the caller's.
  Resource::AsyncLoader *load(IO::Seekable &io, const Resources *resources) override;

  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  // Halved per level, each at least 1 while the other is not 0.
  LevelSize2D get_level_size(unsigned level) const;

private:
  // The checks of sub_image.
  void check_rectangle(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height) const;

  unsigned width = 0;
  unsigned height = 0;
};

// "storage" with a format, width and height, and optionally a level count.
class Texture2D::Loader: public DataFile::DerivedObjectLoader<Texture2D, Texture::Loader> {
public:
  explicit Loader(Texture2D &texture);
  Loader(Texture2D &texture, DataFile::Collection &collection);

private:
  void add_keywords();
  void storage(PixelFormat format, unsigned width, unsigned height);
  void storage_levels(PixelFormat format, unsigned width, unsigned height, unsigned levels);
};

// One pending upload of a rectangle of one level through a mapped staging buffer: the
// pixels are written to get_address, in the texture's layout, and reach the texture when
// the transfer ends. Move-only.
class Texture2D::AsyncTransfer: public OpenGLTexture2D::AsyncTransfer {
public:
  AsyncTransfer() = default;
  // The rectangle is checked as by sub_image. The staging buffer holds its pixels in the
  // storage format.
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

// Loads an image or a raw-data container into level 0 in four steps: headers (any
// thread), storage and staging buffer (GL thread), decoding into the staging buffer (any
// thread), upload and mipmaps (GL thread). A raw-data container fills storage that the
// texture's description made.
class Texture2D::AsyncLoader: public Resource::AsyncLoader {
public:
  // Tells the stream's kind by its first bytes; a raw-data container's header is read at
  // once (data_error with source "async" when it is missing or wrong).
  AsyncLoader(Texture2D &texture, IO::Seekable &io);
  ~AsyncLoader() override;

  bool needs_sync() const override { return step % 2; }
  bool process() override;

private:
  void read_headers();
  void start_transfer();
  void decode();
  void finish_upload();

  Texture2D &texture;
  IO::Seekable &io;
  AsyncTransfer transfer;
  Graphics::Image image;
  std::unique_ptr<Graphics::ImageLoader> image_loader;
  std::unique_ptr<DataFile::RawData> raw_data;
  int step = 0;
};

}  // namespace Qel::GL

#endif
