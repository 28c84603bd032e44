/*
 * Implements a window over another seekable stream. The slice keeps its own position from 0 to
 * length, and the stream beneath sits at start + position only until something else moves it. A
 * move announced through the stream beneath's signal_flush_needed sets lost. The next transfer
 * then seeks the stream beneath back before reading or writing, all under that stream's lock.
 * Transfers are clipped to the bytes left in the range.
 */
#include "io/slice.h"

#include "core/except.h"
#include "io/except.h"
#include "io/seek_range.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Qel::IO {

Slice::Slice(Seekable &b, SeekOffset s, SeekOffset l) : below(b), start(s), length(l) {
  // A range whose end does not fit an offset could never be reached.
  if (start < 0 || length < 0 || length > std::numeric_limits<SeekOffset>::max() - start)
    throw std::invalid_argument("Slice::Slice");
  LockGuard lock(below);
  // Only the access bits are kept; options of the stream beneath such as NONBLOCK or APPEND do not
  // pass to the slice.
  mode = below.get_mode() & READ_WRITE;
  // lost starts true, so the first transfer seeks the stream beneath to start.
  below.signal_flush_needed.connect(sigc::mem_fun(*this, &Slice::position_lost));
}

void Slice::set_block(bool) { throw unsupported("Slice::set_block"); }

void Slice::set_inherit(bool) { throw unsupported("Slice::set_inherit"); }

const NativeHandle &Slice::get_handle(Mode) { throw unsupported("Slice::get_handle"); }

std::size_t Slice::prepare(Mode direction, std::size_t size) {
  require_access(direction);
  if (lost) {
    // The stream beneath must land exactly where asked; anywhere else, this slice would transfer
    // the wrong bytes.
    if (below.seek(start + position, BEGIN) - start != position)
      throw std::runtime_error("failed to restore position");
    lost = false;
  }
  std::uint64_t left = length - position;
  // Only the end of the range is the end; a read of 0 bytes before it is not.
  if (left == 0 && direction == READ)
    mark_end();
  // Length 100 at position 96: a read of 10 is cut to 4.
  return size < left ? size : left;
}

std::size_t Slice::do_read(char *buffer, std::size_t size) {
  LockGuard lock(below);
  size = prepare(READ, size);
  if (size == 0)
    return 0;
  std::size_t got = below.do_read(buffer, size);
  // A 0-byte read inside the range marks the end only when the stream beneath itself ended. A
  // stream beneath with nothing ready therefore does not end the slice.
  if (got == 0 && below.at_end())
    mark_end();
  position += got;
  return got;
}

std::size_t Slice::do_write(const char *data, std::size_t size) {
  LockGuard lock(below);
  size = prepare(WRITE, size);
  if (size == 0)
    return 0;
  std::size_t put = below.do_write(data, size);
  position += put;
  return put;
}

std::size_t Slice::put(char c) {
  LockGuard lock(below);
  // A full range returns 0 rather than an error.
  if (prepare(WRITE, 1) == 0)
    return 0;
  std::size_t n = below.put(c);
  position += n;
  return n;
}

int Slice::get() {
  LockGuard lock(below);
  if (prepare(READ, 1) == 0)
    return -1;
  int c = below.get();
  if (c == -1) {
    if (below.at_end())
      mark_end();
    return -1;
  }
  ++position;
  return c;
}

SeekOffset Slice::seek(SeekOffset offset, SeekType origin) {
  std::uint64_t from;
  switch (origin) {
    case BEGIN: from = 0; break;
    case CURRENT: from = position; break;
    case END: from = length; break;
    default: throw std::invalid_argument("Slice::seek");
  }
  std::uint64_t target;
  // Bounds are those of the slice, not of the stream beneath: from BEGIN, offset length is allowed
  // and length + 1 is a bad_seek.
  if (!seek_within(from, offset, length, target))
    throw bad_seek(offset, origin);
  // Layers over the slice write through it while flushing, which takes the lock
  // beneath: announce before taking it.
  signal_flush_needed.emit();
  LockGuard lock(below);
  SeekOffset got = below.seek(start + static_cast<SeekOffset>(target), BEGIN);
  // below.seek has just fired the signal that set lost. The stream beneath is now where the slice
  // wants it, so lost is cleared after the seek.
  lost = false;
  // Taken from what the stream beneath reports, not from target.
  position = got - start;
  clear_end();
  return position;
}

}  // namespace Qel::IO
