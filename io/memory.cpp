/*
 * Implements a stream over caller-owned memory, held as a base pointer, a size and an offset pos.
 * Reads, writes and line reads copy between the caller and data + pos, then advance pos, stopping
 * at size. Seeks go through seek_within, so pos stays within 0..size. The descriptor controls
 * throw unsupported.
 */
#include "io/memory.h"

#include "core/except.h"
#include "io/except.h"
#include "io/seek_range.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Qel::IO {

Memory::Memory(const char *d, std::size_t s) : data(const_cast<char *>(d)), size(s) { mode = READ; }

Memory::Memory(const char *b, const char *e) : Memory(b, static_cast<std::size_t>(e - b)) {}

// The read-only constructors cast away const; their mode keeps every write out.
Memory::Memory(char *d, std::size_t s, Mode m) : data(d), size(s) { mode = m; }

void Memory::set_block(bool) { throw unsupported("Memory::set_block"); }

void Memory::set_inherit(bool) { throw unsupported("Memory::set_inherit"); }

const NativeHandle &Memory::get_handle(Mode) { throw unsupported("Memory::get_handle"); }

std::size_t Memory::do_write(const char *src, std::size_t n) {
  require_access(WRITE);
  // A write past the end is cut short. With 10 bytes and pos 8, a write of 5 copies 2 and returns
  // 2; at the end it returns 0.
  n = std::min(n, size - pos);
  if (n) {
    std::memcpy(data + pos, src, n);
    pos += n;
  }
  return n;
}

std::size_t Memory::do_read(char *dst, std::size_t n) { return read_bytes(dst, n); }

std::size_t Memory::put(char c) {
  require_access(WRITE);
  // A full range takes no byte; this is reported as 0, not thrown.
  if (pos == size)
    return 0;
  data[pos++] = c;
  return 1;
}

bool Memory::getline(std::string &line) {
  require_access(READ);
  // Only an empty remainder is the end. A last line with no newline still returns true.
  if (pos == size) {
    line.clear();
    mark_end();
    return false;
  }
  const char *start = data + pos;
  const char *nl = static_cast<const char *>(std::memchr(start, '\n', size - pos));
  if (nl) {
    line.assign(start, nl);
    // Steps past the newline: for "ab\ncd" from 0, line is "ab" and pos becomes 3.
    pos += nl - start + 1;
  } else {
    line.assign(start, size - pos);
    pos = size;
  }
  return true;
}

SeekOffset Memory::seek(SeekOffset offset, SeekType origin) {
  std::uint64_t from;
  switch (origin) {
    case BEGIN: from = 0; break;
    case CURRENT: from = pos; break;
    case END: from = size; break;
    default: throw std::invalid_argument("Memory::seek");
  }
  std::uint64_t target;
  // From 4 in a 10-byte range, offsets -5 and +7 both fail, while +6 reaches 10, the end.
  if (!seek_within(from, offset, size, target))
    throw bad_seek(offset, origin);
  // Like every stream, announce the move: slices over this range must know.
  signal_flush_needed.emit();
  pos = target;
  // Any successful seek clears the end mark, including a seek to the end.
  clear_end();
  return pos;
}

}  // namespace Qel::IO
