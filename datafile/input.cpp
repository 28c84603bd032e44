#include "datafile/input.h"

#include "core/except.h"
#include "io/zlib_compressed.h"

#include <cstring>
#include <typeinfo>

namespace Qel::DataFile {

// Line feeds in a block, eight bytes at a time: binary blocks seldom hold one, and are
// mostly too short to pay for a call.
std::int32_t Input::count_lines(const char *data, std::size_t size) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t feeds = 0x0A0A0A0A0A0A0A0Aull;
  std::int32_t lines = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    // The top bit of each byte that equals 10, and of no other byte.
    const std::uint64_t x = word ^ feeds;
    for (std::uint64_t found = ~(((x & low7) + low7) | x | low7); found != 0; found &= found - 1)
      ++lines;
  }
  for (; i < size; ++i)
    lines += data[i] == '\n';
  return lines;
}

Input::Input(IO::Base &stream)
    : stream(&stream), memory(typeid(stream) == typeid(IO::Memory) ? static_cast<IO::Memory *>(&stream) : nullptr) {}

Input::~Input() = default;

std::size_t Input::finish_read(char *buffer, std::size_t size, std::size_t done) {
  if (done == 0 && size > 0 && lookahead >= 0) {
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
  memory = nullptr;
  decompressor = std::move(zlib);
}

}  // namespace Qel::DataFile
