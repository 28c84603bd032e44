#ifndef QEL_DATAFILE_INPUT_H
#define QEL_DATAFILE_INPUT_H

#include "io/base.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Qel::IO {
class ZlibCompressed;
}

namespace Qel::DataFile {

// The bytes of a data file, one at a time, with one byte of look-ahead and a count of
// the lines read so far. Every syntax reads through it.
class Input {
public:
  // Reads the stream without owning it.
  explicit Input(IO::Base &stream);
  ~Input();
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;

  // The next byte (0 to 255), consumed, or -1 at the end.
  int get() {
    int byte = lookahead;
    if (byte >= 0)
      lookahead = -1;
    else
      byte = next_byte();
    if (byte == '\n')
      ++line;
    return byte;
  }
  // The next byte (0 to 255) without consuming it, or -1 at the end.
  int peek() {
    if (lookahead < 0)
      lookahead = next_byte();
    return lookahead;
  }

  // Up to size bytes into buffer, the byte held back first, as that many gets would take
  // them (lines counted too) but in blocks; fewer only at the end of the input. Nothing
  // is read past the bytes asked for.
  std::size_t read(char *buffer, std::size_t size) {
    // Mostly the stream hands the whole block over at once.
    if (lookahead < 0 && size > 0) {
      const std::size_t got = memory ? memory->read_bytes(buffer, size) : stream->do_read(buffer, size);
      if (got == size) {
        line += count_lines(buffer, size);
        return size;
      }
      if (got == 0)
        return 0;
      return finish_read(buffer, size, got);
    }
    return finish_read(buffer, size, 0);
  }

  // Reads the rest of the stream through a zlib decompressor. A byte already peeked was
  // read before the switch and still comes first. Once only: a second call throws
  // already_called.
  void set_decompress();
  bool is_decompressing() const { return decompressor != nullptr; }

  // No byte held back and the stream has reported its end.
  bool exhausted() const { return lookahead < 0 && stream->at_end(); }
  // 1 on the first line; counts every byte 10 taken with get or read.
  std::int32_t get_line() const { return line; }

private:
  // Memory streams, the most common input, are read without a virtual call per byte.
  int next_byte() { return memory ? memory->get_byte() : stream->get(); }
  static std::int32_t count_lines(const char *data, std::size_t size);
  // The rest of a read of which `done` bytes are in buffer already, their lines not yet
  // counted.
  std::size_t finish_read(char *buffer, std::size_t size, std::size_t done);

  IO::Base *stream;
  // The stream when it is exactly a Memory, whose get() is known; null otherwise.
  IO::Memory *memory = nullptr;
  std::unique_ptr<IO::ZlibCompressed> decompressor;
  std::int32_t line = 1;
  std::int32_t lookahead = -1;
};

}  // namespace Qel::DataFile

#endif
