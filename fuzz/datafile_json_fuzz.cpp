// Data files in the JSON syntax: only inputs that the parser takes for JSON.
#include "fuzz/datafile_parse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || (data[0] != '[' && data[0] != '{'))
    return 0;
  QelFuzz::parse_all(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
