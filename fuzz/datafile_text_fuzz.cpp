// Data files as they come: text, switching to binary and back, or JSON by their first byte.
#include "fuzz/datafile_parse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QelFuzz::parse_all(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
