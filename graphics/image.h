#ifndef QEL_GRAPHICS_IMAGE_H
#define QEL_GRAPHICS_IMAGE_H

#include "io/base.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qel::Graphics {

class ImageLoader;

// Layout of one pixel; every channel is 8 bits.
enum PixelFormat : std::int32_t {
  COLOR_INDEX = 0,  // an index into a palette the image does not keep
  GRAY = 1,
  GRAY_ALPHA = 2,
  RGB = 3,
  RGBA = 4,
  RGBX = 5,  // the fourth byte has no meaning
  BGR = 6,
  BGRX = 7,
  BGRA = 8,
};

// Bytes of one pixel of the format; 0 for a code outside the table.
unsigned pixel_size(PixelFormat format);

// No loader recognises the data, or the data uses a feature its loader lacks.
class unsupported_image_format : public std::runtime_error {
public:
  explicit unsupported_image_format(const std::string &what_arg);
  ~unsupported_image_format() override;
};

// The data is corrupt or ends early.
class bad_image_data : public std::runtime_error {
public:
  explicit bad_image_data(const std::string &what_arg);
  ~bad_image_data() override;
};

// A decoded picture: rows of pixels, bottom row first, `stride` bytes apart. Byte 0 of
// pixel (x, y), y counted upwards, lies y * stride + x * pixel_size(format) bytes into
// the pixels. The pixels are either the image's own buffer or one the caller lent it.
class Image {
public:
  // The empty image: RGB, 0 x 0, no pixels.
  Image() = default;
  // Copies always own their pixels, also when the source's lie in a lent buffer.
  Image(const Image &other);
  Image &operator=(const Image &other);
  ~Image();

  // Decodes a file, whichever format its first bytes say it is.
  void load_file(const std::string &name);
  // Decodes from a stream whose data starts at offset 0; the stream stays the caller's.
  void load_io(IO::Seekable &io);
  // Decodes through a loader. A fresh loader first empties this image; one that has
  // read its headers must have read them into this image.
  void load(ImageLoader &loader);
  // As load, into the caller's buffer of get_stride() * get_height() bytes, which the
  // image then points at but never frees. Meant to follow load_headers.
  void load_into(ImageLoader &loader, void *buffer);
  // Reads only the format and size, to size a buffer for load_into.
  void load_headers(ImageLoader &loader);

  PixelFormat get_format() const { return format; }
  std::uint32_t get_width() const { return width; }
  std::uint32_t get_height() const { return height; }
  std::uint32_t get_stride() const { return stride; }
  const unsigned char *get_pixels() const { return pixels; }

private:
  friend class ImageLoader;

  void copy_from(const Image &other);

  PixelFormat format = RGB;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
  unsigned char *owned_data = nullptr;
  unsigned char *pixels = nullptr;
};

}  // namespace Qel::Graphics

#endif
