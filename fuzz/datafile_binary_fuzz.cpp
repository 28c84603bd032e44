// Data files in the binary syntax: the input follows a "__bin" line.
#include "fuzz/datafile_parse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QelFuzz::parse_all("__bin;\n" + std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
