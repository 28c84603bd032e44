// Raw-data containers: the header, then the payload loaded whole. Only data_error (a bad
// header, a short payload) and zlib_error (a corrupt compressed payload) may fail. A
// payload loaded is written again, compressed or not, and must read back the same.
#include "datafile/except.h"
#include "datafile/raw_data.h"
#include "io/memory.h"
#include "io/zlib_compressed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Qel::IO::Memory stream(reinterpret_cast<const char *>(data), size);
  Qel::DataFile::RawData raw;
  try {
    raw.open_io(stream, "fuzz.qdr");
    raw.load();
  } catch (const Qel::DataFile::data_error &) {
    return 0;
  } catch (const Qel::IO::zlib_error &) {
    return 0;
  }
  const std::uint64_t payload = raw.get_size();
  if (payload > (1u << 20))
    return 0;
  for (bool compress : {false, true}) {
    // zlib never grows data by more than a few bytes per 16 KiB block.
    std::vector<char> buffer(payload + payload / 64 + 256);
    Qel::IO::Memory out(buffer.data(), buffer.size(), Qel::IO::WRITE);
    raw.write_io(out, compress);
    Qel::IO::Memory again(buffer.data(), static_cast<std::size_t>(out.tell()));
    Qel::DataFile::RawData copy;
    copy.open_io(again, "again.qdr");
    copy.load();
    if (copy.get_size() != payload || std::memcmp(copy.get_data(), raw.get_data(), payload) != 0)
      std::abort();
  }
  return 0;
}
