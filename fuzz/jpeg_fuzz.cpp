// JPEG images through their loader, as Image::load_io runs it. Progressive files may
// leave scans out and a marker may end a scan early, so a few bytes can stand for any
// image size: images over 64 MiB of pixels are left at their headers.
#include "fuzz/image_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QelFuzz::load_image(data, size, "\xff\xd8", std::uint64_t(64) << 20);
  return 0;
}
