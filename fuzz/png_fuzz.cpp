// PNG images through Image::load_io.
#include "fuzz/image_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QelFuzz::load_image(data, size, "\x89PNG\r\n\x1a\n");
  return 0;
}
