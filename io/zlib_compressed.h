#ifndef QEL_IO_ZLIB_COMPRESSED_H
#define QEL_IO_ZLIB_COMPRESSED_H

#include "io/base.h"

#include <sigc++/trackable.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

struct z_stream_s;

namespace Qel::IO {

// A zlib call failed: "<call>: <zlib's text for the code>".
class zlib_error : public std::runtime_error {
public:
  zlib_error(const std::string &call, int code);
  // For failures that zlib's code alone describes poorly.
  zlib_error(const std::string &call, int code, const std::string &text);
  ~zlib_error() override;

  int code() const { return code_; }

private:
  int code_;
};

// Zlib-format (RFC 1950) data over another stream: reading inflates what is read from
// below, writing deflates into it. One direction only, fixed at construction.
//
// A write stream is a complete zlib stream only once it is destroyed; a flush announced by
// the stream below pushes what is buffered so far through as a sync flush. A read stream
// whose data ends before zlib's end marker throws zlib_error "inflate".
class ZlibCompressed : public Base, public sigc::trackable {
public:
  // mode is READ or WRITE, and must be allowed by below (a READ_WRITE request takes the
  // one direction below allows); level is the deflate level, used for writing only.
  ZlibCompressed(Base &below, Mode mode, int level);
  ~ZlibCompressed() override;

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  const NativeHandle &get_handle(Mode access) override;

private:
  static constexpr std::size_t buffer_size = 1024;

  bool compress_data(int flush);
  void flush_below();
  std::size_t pending_output() const;
  void drop_output(std::size_t count);
  bool write_output();

  Base &below;
  std::unique_ptr<char[]> in_buffer;
  std::unique_ptr<char[]> out_buffer;
  bool stream_end = false;
  // The data below ended before zlib's end marker.
  bool truncated = false;
  // The last deflate filled out_buffer, so zlib may hold more output.
  bool output_full = false;
  std::unique_ptr<z_stream_s> zstream;
};

}  // namespace Qel::IO

#endif
