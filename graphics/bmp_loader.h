#ifndef QEL_GRAPHICS_BMP_LOADER_H
#define QEL_GRAPHICS_BMP_LOADER_H

#include "graphics/image_loader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Graphics {

// Uncompressed Windows bitmaps of 8, 24 or 32 bits per pixel, read strictly forwards.
// Rows keep the file's layout and padding: BGR, BGRA or palette indices (the palette is
// dropped), stride a multiple of 4. Loading the headers reads the pixel rows as well,
// into the loader, so that their size is checked against the bytes that really come.
class BmpLoader : public ImageLoader {
public:
  // sig_bytes: how many leading bytes of the file the caller has already taken (at most
  // 10, so that the pixel data offset is still ahead).
  explicit BmpLoader(IO::Seekable &io, unsigned sig_bytes = 0);
  ~BmpLoader() override;

  static unsigned get_signature_size() { return 2; }
  static bool detect(const std::string &signature);

protected:
  void load_headers_impl(Image &image) override;
  void load_pixels_impl(Image &image) override;

private:
  // One read of exactly size bytes, else bad_image_data.
  void read_exact(void *buffer, std::size_t size);
  // Reads the pixel rows, as the file stores them, into pixel_data.
  void read_pixel_data(std::uint64_t size);

  IO::Seekable &io;
  std::uint32_t sig_bytes;
  bool top_down = false;
  std::vector<unsigned char> pixel_data;
};

}  // namespace Qel::Graphics

#endif
