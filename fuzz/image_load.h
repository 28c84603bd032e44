#ifndef QEL_FUZZ_IMAGE_LOAD_H
#define QEL_FUZZ_IMAGE_LOAD_H

#include "graphics/image.h"
#include "graphics/image_loader.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace QelFuzz {

// Decodes an image from memory through the loader its first bytes choose, when they are
// the signature given (so that each target keeps to its format). Only
// unsupported_image_format and bad_image_data may fail; a decoded image must have every
// byte of its rows in its buffer.
//
// With a pixel limit, the headers are read first (as load_io does) and an image of more
// bytes than that is left undecoded: for formats whose data can be far smaller than
// their pixels, which are then allocated whole before the data runs out.
inline void load_image(const std::uint8_t *data, std::size_t size, std::string_view signature,
                       std::uint64_t pixel_limit = 0) {
  if (size < signature.size() || std::memcmp(data, signature.data(), signature.size()) != 0)
    return;
  Qel::IO::Memory stream(reinterpret_cast<const char *>(data), size);
  Qel::Graphics::Image image;
  try {
    if (pixel_limit) {
      std::unique_ptr<Qel::Graphics::ImageLoader> loader(Qel::Graphics::ImageLoader::open_io(stream));
      image.load_headers(*loader);
      if (std::uint64_t(image.get_stride()) * image.get_height() > pixel_limit)
        return;
      image.load(*loader);
    } else {
      image.load_io(stream);
    }
  } catch (const Qel::Graphics::unsupported_image_format &) {
    return;
  } catch (const Qel::Graphics::bad_image_data &) {
    return;
  }
  const std::size_t row = std::size_t(image.get_width()) * pixel_size(image.get_format());
  if (image.get_height() && (image.get_stride() < row || !image.get_pixels()))
    std::abort();
  unsigned sum = 0;
  for (std::uint32_t y = 0; y < image.get_height(); ++y)
    for (std::size_t x = 0; x < row; ++x)
      sum += image.get_pixels()[y * std::size_t(image.get_stride()) + x];
  // Keeps the reads above from being optimised away.
  volatile unsigned sink = sum;
  (void)sink;
}

}  // namespace QelFuzz

#endif
