#include "datafile/input.h"

#include "core/except.h"
#include "io/zlib_compressed.h"

namespace Qel::DataFile {

Input::Input(IO::Base &stream) : stream(&stream) {}

Input::~Input() = default;

void Input::set_decompress() {
  // A second decompressor would have to own the first; nothing writes such files.
  if (decompressor)
    throw already_called("Input::set_decompress");
  auto zlib = std::make_unique<IO::ZlibCompressed>(*stream, IO::READ, 9);
  stream = zlib.get();
  decompressor = std::move(zlib);
}

}  // namespace Qel::DataFile
