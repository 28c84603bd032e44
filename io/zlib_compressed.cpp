/*
 * Compresses or decompresses through zlib over another stream, in the one direction chosen at
 * construction. Writing copies data into in_buffer, runs deflate into out_buffer, and writes
 * out_buffer to the stream below whenever it holds output. Reading fills in_buffer from below,
 * inflates into out_buffer and copies from its front to the caller. Pending output always spans
 * the front of out_buffer up to next_out. A move announced by the stream below triggers a sync
 * flush, and destruction finishes the compressed stream.
 */
#include "io/zlib_compressed.h"

#include "core/except.h"
#include "io/except.h"

#include <sigc++/functors/mem_fun.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Qel::IO {

zlib_error::zlib_error(const std::string &call, int code)
    : std::runtime_error(call + ": " + zError(code)), code_(code) {}

zlib_error::zlib_error(const std::string &call, int code, const std::string &text)
    : std::runtime_error(call + ": " + text), code_(code) {}

zlib_error::~zlib_error() = default;

ZlibCompressed::ZlibCompressed(Base &below_stream, Mode requested, int level)
    : below(below_stream), in_buffer(new char[buffer_size]), out_buffer(new char[buffer_size]),
      zstream(new z_stream_s()) {
  // The mode is what was asked for, limited to what the stream below allows. READ_WRITE over a
  // read-only stream gives READ; over a read-write stream it is refused.
  mode = requested & below.get_mode() & READ_WRITE;
  if (mode != READ && mode != WRITE)
    throw invalid_access(requested);

  z_stream *z = zstream.get();
  z->zalloc = Z_NULL;
  z->zfree = Z_NULL;
  z->opaque = Z_NULL;
  z->next_in = reinterpret_cast<Bytef *>(in_buffer.get());
  z->avail_in = 0;
  int result = mode == WRITE ? deflateInit(z, level) : inflateInit(z);
  if (result != Z_OK)
    throw zlib_error(mode == WRITE ? "deflateInit" : "inflateInit", result);
  // The output window is the whole of out_buffer, so pending_output starts at 0.
  z->next_out = reinterpret_cast<Bytef *>(out_buffer.get());
  z->avail_out = buffer_size;

  try {
    below.signal_flush_needed.connect(sigc::mem_fun(*this, &ZlibCompressed::flush_below));
  } catch (...) {
    // The zlib state allocated by init is released before rethrowing, since no destructor runs for
    // a constructor that throws.
    mode == WRITE ? deflateEnd(z) : inflateEnd(z);
    throw;
  }
}

ZlibCompressed::~ZlibCompressed() {
  z_stream *z = zstream.get();
  if (mode == WRITE) {
    // Nothing may escape a destructor: a stream below that fails now loses the tail.
    try {
      // Z_FINISH repeats until deflate reports the end of the stream or no progress. Whatever
      // output remains is then written until the stream below takes no more.
      while (compress_data(Z_FINISH)) {
      }
      while (pending_output() && write_output()) {
      }
    } catch (...) {
    }
    deflateEnd(z);
  } else {
    inflateEnd(z);
  }
}

void ZlibCompressed::set_block(bool) { throw unsupported("ZlibCompressed::set_block"); }

void ZlibCompressed::set_inherit(bool) { throw unsupported("ZlibCompressed::set_inherit"); }

const NativeHandle &ZlibCompressed::get_handle(Mode) { throw unsupported("ZlibCompressed::get_handle"); }

std::size_t ZlibCompressed::pending_output() const {
  return static_cast<std::size_t>(reinterpret_cast<char *>(zstream->next_out) - out_buffer.get());
}

// Pending output always starts at the front of out_buffer.
void ZlibCompressed::drop_output(std::size_t count) {
  // count must not exceed pending_output. With 10 pending and count 4, the last 6 bytes move to
  // the front and next_out sits 6 past the start.
  std::size_t rest = pending_output() - count;
  std::memmove(out_buffer.get(), out_buffer.get() + count, rest);
  zstream->next_out = reinterpret_cast<Bytef *>(out_buffer.get() + rest);
  zstream->avail_out = static_cast<uInt>(buffer_size - rest);
}

// One write of the pending output to below; whether below took any of it.
bool ZlibCompressed::write_output() {
  // After a partial write, the rest stays at the front for the next call.
  std::size_t written = below.do_write(out_buffer.get(), pending_output());
  if (written == 0)
    return false;
  drop_output(written);
  return true;
}

bool ZlibCompressed::compress_data(int flush) {
  z_stream *z = zstream.get();
  // deflate runs only with input or a flush request, and only when there is output room; otherwise
  // only output already pending is written.
  if ((flush != Z_NO_FLUSH || z->avail_in != 0) && z->avail_out != 0) {
    int result = deflate(z, flush);
    // A full output buffer means deflate may still hold more output; flush_below keeps going while
    // this is set.
    output_full = z->avail_out == 0;
    bool progress = true;
    // Z_STREAM_END under Z_FINISH stops the finishing loop in the destructor.
    if (flush == Z_FINISH && result == Z_STREAM_END)
      progress = false;
    else if (result == Z_BUF_ERROR)
      progress = false;  // nothing to do, such as a second flush with no data between
    else if (result != Z_OK)
      throw zlib_error("deflate", result);
    if (pending_output())
      write_output();
    // Progress is reported even when below took none of the output; the room left in out_buffer
    // then decides whether deflate can go on.
    return progress;
  }
  if (pending_output())
    return write_output();
  return false;
}

void ZlibCompressed::flush_below() {
  if (mode != WRITE)
    return;
  // zlib's flush is complete once deflate leaves output space unused.
  while (compress_data(Z_SYNC_FLUSH) && (zstream->avail_in != 0 || pending_output() != 0 || output_full)) {
  }
}

std::size_t ZlibCompressed::do_write(const char *data, std::size_t size) {
  require_access(WRITE);
  if (size == 0)
    return 0;
  z_stream *z = zstream.get();
  char *const in_start = in_buffer.get();
  std::size_t taken = 0;
  while (taken < size) {
    char *pending = reinterpret_cast<char *>(z->next_in);
    // free_space is the room after the pending input: with pending input starting 100 bytes in and
    // 50 long, it is buffer_size - 150.
    std::size_t free_space = buffer_size - static_cast<std::size_t>(pending - in_start) - z->avail_in;
    // Pending input moves to the front only when the room at the tail cannot take the rest of
    // data.
    if (free_space < size - taken && pending != in_start) {
      std::memmove(in_start, pending, z->avail_in);
      z->next_in = reinterpret_cast<Bytef *>(in_start);
      free_space = buffer_size - z->avail_in;
    }
    std::size_t count = std::min(free_space, size - taken);
    std::memcpy(reinterpret_cast<char *>(z->next_in) + z->avail_in, data + taken, count);
    z->avail_in += static_cast<uInt>(count);
    taken += count;
    // Each chunk is deflated until consumed. When deflate stops making progress, the bytes taken
    // so far are returned, including any still waiting in in_buffer.
    while (z->avail_in != 0)
      if (!compress_data(Z_NO_FLUSH))
        return taken;
  }
  return size;
}

std::size_t ZlibCompressed::do_read(char *buffer, std::size_t size) {
  require_access(READ);
  if (size == 0)
    return 0;
  z_stream *z = zstream.get();
  std::size_t done = 0;
  while (done < size) {
    // Decompressed bytes left over from an earlier call are served first.
    if (std::size_t pending = pending_output()) {
      std::size_t count = std::min(pending, size - done);
      std::memcpy(buffer + done, out_buffer.get(), count);
      drop_output(count);
      done += count;
    } else if (stream_end) {
      // Bytes already copied are returned; the end, or the truncation error, comes on the next
      // call.
      if (done != 0)
        return done;
      if (truncated)
        throw zlib_error("inflate", Z_BUF_ERROR, "compressed data ends early");
      mark_end();
      return 0;
    } else if (z->avail_in != 0) {
      // Z_OK with no output just means more input is needed; the loop then refills in_buffer.
      int result = inflate(z, Z_NO_FLUSH);
      if (result == Z_STREAM_END)
        stream_end = true;
      else if (result != Z_OK)
        throw zlib_error("inflate", result);
    } else {
      // Reads only when both input and output are used up, and always into the front of in_buffer.
      std::size_t count = below.do_read(in_buffer.get(), buffer_size);
      z->next_in = reinterpret_cast<Bytef *>(in_buffer.get());
      z->avail_in = static_cast<uInt>(count);
      // A stream below that yields nothing has ended, whether or not it says so, so a
      // read never spins; before zlib's end marker that is a cut-off stream.
      if (count == 0)
        stream_end = truncated = true;
    }
  }
  return size;
}

}  // namespace Qel::IO
