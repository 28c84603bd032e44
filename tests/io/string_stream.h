#ifndef QEL_TESTS_IO_STRING_STREAM_H
#define QEL_TESTS_IO_STRING_STREAM_H

#include "core/except.h"
#include "io/base.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QelTest {

// A stream over a growing string, to look at what layers write and to feed them bytes in
// small pieces. A read of nothing marks the end unless quiet_end asks it not to.
class StringStream : public Qel::IO::Base {
public:
  explicit StringStream(Qel::IO::Mode access, std::string initial = std::string()) : data(std::move(initial)) {
    mode = access;
  }

  std::string data;
  std::size_t pos = 0;
  std::size_t max_transfer = static_cast<std::size_t>(-1);
  std::size_t reads = 0;
  bool quiet_end = false;

  void set_block(bool) override { throw Qel::unsupported("StringStream::set_block"); }
  void set_inherit(bool) override { throw Qel::unsupported("StringStream::set_inherit"); }
  std::size_t do_write(const char *bytes, std::size_t size) override {
    require_access(Qel::IO::WRITE);
    size = std::min(size, max_transfer);
    data.append(bytes, size);
    return size;
  }
  std::size_t do_read(char *buffer, std::size_t size) override {
    require_access(Qel::IO::READ);
    ++reads;
    size = std::min({size, max_transfer, data.size() - pos});
    if (size == 0 && !quiet_end)
      mark_end();
    std::memcpy(buffer, data.data() + pos, size);
    pos += size;
    return size;
  }
  const Qel::IO::NativeHandle &get_handle(Qel::IO::Mode) override {
    throw Qel::unsupported("StringStream::get_handle");
  }
};

}  // namespace QelTest

#endif
