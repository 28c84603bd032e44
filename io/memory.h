#ifndef QEL_IO_MEMORY_H
#define QEL_IO_MEMORY_H

#include "io/base.h"

#include <cstring>

namespace Qel::IO {

// A stream over a range of memory that the caller owns.
class Memory : public Seekable {
public:
  // Read-only ranges.
  Memory(const char *data, std::size_t size);
  Memory(const char *begin, const char *end);
  // A writable range with the given access.
  Memory(char *data, std::size_t size, Mode mode);

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  std::size_t put(char c) override;
  bool getline(std::string &line) override;
  int get() override { return get_byte(); }
  // What get() does, for readers that know the stream is exactly a Memory and read it a
  // byte at a time: without the virtual call it inlines.
  int get_byte() {
    if (!(mode & READ))
      require_access(READ);
    if (pos == size) {
      mark_end();
      return -1;
    }
    return static_cast<unsigned char>(data[pos++]);
  }
  // What do_read() does, inline for the same readers.
  std::size_t read_bytes(char *buffer, std::size_t n) {
    if (!(mode & READ))
      require_access(READ);
    if (pos == size) {
      mark_end();
      return 0;
    }
    if (n > size - pos)
      n = size - pos;
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return n;
  }
  const NativeHandle &get_handle(Mode access) override;

  SeekOffset seek(SeekOffset offset, SeekType origin) override;
  SeekOffset tell() const override { return pos; }

private:
  // Offsets rather than pointers, so that no seek can form a pointer outside the range.
  char *data;
  std::size_t size;
  std::size_t pos = 0;
};

}  // namespace Qel::IO

#endif
