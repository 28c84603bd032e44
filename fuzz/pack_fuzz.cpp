// Pack files: the index, then every packed file it lists, opened and read to its end.
// The index may only fail with data_error; a packed file may only fail to open with the
// slice's invalid_argument and to read with bad_seek, when its range leaves the pack.
#include "datafile/except.h"
#include "datafile/pack_source.h"
#include "io/except.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Qel::IO::Memory stream(reinterpret_cast<const char *>(data), size);
  Qel::DataFile::PackSource source;
  try {
    source.add_pack_io(stream, "fuzz.pack");
  } catch (const Qel::DataFile::data_error &) {
    return 0;
  }
  for (const auto &file : source.list_files()) {
    try {
      std::unique_ptr<Qel::IO::Seekable> member(source.open(file.name));
      if (!member)
        std::abort();
      char buffer[4096];
      std::size_t total = 0;
      while (std::size_t got = member->do_read(buffer, sizeof buffer)) {
        total += got;
        // A packed file never yields more than the pack holds.
        if (total > size)
          std::abort();
      }
    } catch (const std::invalid_argument &) {
    } catch (const Qel::IO::bad_seek &) {
    }
  }
  return 0;
}
