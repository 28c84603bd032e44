/*
 * Gives each format's pixel size and the image's copy and loading entry points. Loading goes
 * through an ImageLoader, whose state decides whether the image is emptied first; copies always
 * own their buffer.
 */
#include "graphics/image.h"

#include "graphics/image_loader.h"

#include <cstring>
#include <memory>
#include <utility>

namespace Qel::Graphics {

unsigned pixel_size(PixelFormat format) {
  switch (format) {
  case COLOR_INDEX:
  case GRAY:
    return 1;
  case GRAY_ALPHA:
    return 2;
  case RGB:
  case BGR:
    return 3;
  case RGBA:
  case RGBX:
  case BGRX:
  case BGRA:
    return 4;
  }
  // Reached for codes outside the enumeration.
  return 0;
}

unsupported_image_format::unsupported_image_format(const std::string &what_arg) : std::runtime_error(what_arg) {}
unsupported_image_format::~unsupported_image_format() = default;

bad_image_data::bad_image_data(const std::string &what_arg) : std::runtime_error(what_arg) {}
bad_image_data::~bad_image_data() = default;

Image::Image(const Image &other) { copy_from(other); }

Image &Image::operator=(const Image &other) {
  if (this == &other)
    return *this;
  // Copy first, so that a failed allocation leaves this image as it was.
  Image copy(other);
  std::swap(format, copy.format);
  std::swap(width, copy.width);
  std::swap(height, copy.height);
  std::swap(stride, copy.stride);
  // The buffer pointers swap together, so the old buffer is freed with copy.
  std::swap(owned_data, copy.owned_data);
  std::swap(pixels, copy.pixels);
  return *this;
}

// Frees only owned_data; a lent buffer stays the caller's.
Image::~Image() { delete[] owned_data; }

// Expects this image to hold no buffer of its own.
void Image::copy_from(const Image &other) {
  format = other.format;
  width = other.width;
  height = other.height;
  stride = other.stride;
  // A source without pixels leaves both pointers null; otherwise stride 12 and height 4 copy 48
  // bytes.
  if (other.pixels) {
    std::size_t size = std::size_t(stride) * height;
    owned_data = new unsigned char[size];
    std::memcpy(owned_data, other.pixels, size);
    pixels = owned_data;
  }
}

void Image::load_file(const std::string &name) {
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_file(name));
  load(*loader);
}

void Image::load_io(IO::Seekable &io) {
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  load(*loader);
}

void Image::load(ImageLoader &loader) {
  // Only a loader that has read nothing resets the image; after load_headers, the header fields
  // must survive.
  if (loader.state == 0)
    *this = Image();
  loader.load(*this);
}

void Image::load_into(ImageLoader &loader, void *buffer) {
  // Kept only after load_headers: with a fresh loader, load empties the image, this pointer
  // included, and the loader allocates its own.
  pixels = static_cast<unsigned char *>(buffer);
  load(loader);
}

void Image::load_headers(ImageLoader &loader) {
  if (loader.state == 0)
    *this = Image();
  loader.load_headers(*this);
}

}  // namespace Qel::Graphics
