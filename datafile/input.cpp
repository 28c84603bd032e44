#include "datafile/input.h"

#include "core/except.h"
#include "io/zlib_compressed.h"

#include <cstring>

namespace Qel::DataFile {

namespace {

// Line feeds in a block; most blocks are a few bytes, too short to pay for a call.
std::int32_t count_lines(const char *data, std::size_t size) {
  std::int32_t lines = 0;
  if (size <= 32) {
    for (std::size_t i = 0; i < size; ++i)
      lines += data[i] == '\n';
    return lines;
  }
  for (const char *end = data + size;
       (data = static_cast<const char *>(std::memchr(data, '\n', static_cast<std::size_t>(end - data))));
       ++data)
    ++lines;
  return lines;
}

}  // namespace

Input::Input(IO::Base &stream) : stream(&stream) {}

Input::~Input() = default;

std::size_t Input::read(char *buffer, std::size_t size) {
  std::size_t done = 0;
  if (size > 0 && lookahead >= 0) {
    buffer[done++] = static_cast<char>(lookahead);
    lookahead = -1;
  }
  while (done < size) {
    const std::size_t got = stream->do_read(buffer + done, size - done);
    if (got == 0)
      break;
    done += got;
  }
  line += count_lines(buffer, done);
  return done;
}

void Input::set_decompress() {
  // A second decompressor would have to own the first; nothing writes such files.
  if (decompressor)
    throw already_called("Input::set_decompress");
  auto zlib = std::make_unique<IO::ZlibCompressed>(*stream, IO::READ, 9);
  stream = zlib.get();
  decompressor = std::move(zlib);
}

}  // namespace Qel::DataFile
