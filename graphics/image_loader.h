#ifndef QEL_GRAPHICS_IMAGE_LOADER_H
#define QEL_GRAPHICS_IMAGE_LOADER_H

#include "core/noncopyable.h"
#include "graphics/image.h"
#include "io/base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel::Graphics {

// A decoder of one image on one stream. The format is told by the stream's first bytes,
// never by a file name: open_io asks every registered loader type. A loader decodes its
// image once, headers first, either as one step (load) or two (load_headers, then load).
class ImageLoader : private NonCopyable {
public:
  // Largest image any loader accepts: a side of MAX_SIDE pixels and MAX_BYTES of pixel
  // data, so that a forged header cannot make us allocate gigabytes before any pixel.
  static constexpr std::uint32_t MAX_SIDE = 32768;
  static constexpr std::uint64_t MAX_BYTES = std::uint64_t(1) << 30;

  // An entry of the registry: recognises a format by its first bytes and makes loaders.
  class RegisterBase {
  public:
    virtual ~RegisterBase();
    // Leading bytes the format needs to be recognised.
    virtual unsigned get_signature_size() const = 0;
    virtual bool detect(const std::string &signature) const = 0;
    // A new loader on the stream, owned by the caller, or null.
    virtual ImageLoader *create(IO::Seekable &io) const = 0;
  };

  template<typename T>
  class RegisteredLoader : public RegisterBase {
  public:
    unsigned get_signature_size() const override { return T::get_signature_size(); }
    bool detect(const std::string &signature) const override { return T::detect(signature); }
    ImageLoader *create(IO::Seekable &io) const override { return new T(io); }
  };

  // Every loader type, smallest signature first once open_io has sorted it.
  struct Registry {
    std::vector<RegisterBase *> loaders;
    bool changed = false;
    ~Registry();
  };

  ~ImageLoader() override;

  // A loader for the stream's data, which must start at offset 0; the stream is left at
  // offset 0 and must outlive the loader. The caller owns the loader.
  static ImageLoader *open_io(IO::Seekable &io);
  // A loader on the named file, which it owns and closes.
  static ImageLoader *open_file(const std::string &name);
  // Whether any registered loader takes the signature.
  static bool detect_signature(const std::string &signature);

  static Registry &get_registry();
  template<typename T>
  static void register_loader();

  // Decodes into the image, reading the headers first unless load_headers did. When the
  // image has no pixel buffer, one of stride * height bytes is allocated for it.
  virtual void load(Image &image);
  // Reads the format and size into the image.
  virtual void load_headers(Image &image);

protected:
  ImageLoader() = default;

  // Reads the stream up to the pixels and sets the image's format, size and stride.
  virtual void load_headers_impl(Image &image) = 0;
  // Writes stride * height bytes to the image's pixels, bottom row first.
  virtual void load_pixels_impl(Image &image) = 0;

  // For the loaders, which fill images field by field.
  static void set_format(Image &image, PixelFormat format) { image.format = format; }
  static void set_width(Image &image, std::uint32_t width) { image.width = width; }
  static void set_height(Image &image, std::uint32_t height) { image.height = height; }
  static void set_stride(Image &image, std::uint32_t stride) { image.stride = stride; }
  static unsigned char *pixels_of(Image &image) { return image.pixels; }
  // Throws unsupported_image_format unless the sizes are within MAX_SIDE and MAX_BYTES.
  static void check_size(std::uint64_t width, std::uint64_t height, std::uint64_t stride);
  // Throws bad_image_data "premature end of file" when the bytes left in the stream, each
  // decoding to at most `ratio` bytes, cannot fill `needed` bytes: a header promising
  // far more than its file holds fails before the pixels are allocated.
  static void check_data(IO::Seekable &io, std::uint64_t needed, std::uint64_t ratio);
  // The bytes from the stream's position to its end.
  static std::uint64_t bytes_left(IO::Seekable &io);

private:
  friend class Image;

  IO::Base *owned_io = nullptr;
  std::int32_t state = 0;
};

template<typename T>
void ImageLoader::register_loader() {
  Registry &registry = get_registry();
  auto entry = std::make_unique<RegisteredLoader<T>>();
  registry.loaders.push_back(entry.get());
  entry.release();
  registry.changed = true;
}

}  // namespace Qel::Graphics

#endif
