#ifndef QEL_TESTS_IO_STREAM_HELPERS_H
#define QEL_TESTS_IO_STREAM_HELPERS_H

#include "io/base.h"
#include "tests/support/scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace QelTest {

// A seekable stream over a string that records every transfer reaching it, and can be
// told to accept less than it is given. It keeps the base's default put, get, getline.
class CountingStream : public Qel::IO::Seekable {
public:
  explicit CountingStream(std::string data = "", Qel::IO::Mode mode = Qel::IO::READ_WRITE);

  void set_block(bool) override {}
  void set_inherit(bool) override {}
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  const Qel::IO::NativeHandle &get_handle(Qel::IO::Mode access) override;
  Qel::IO::SeekOffset seek(Qel::IO::SeekOffset offset, Qel::IO::SeekType origin) override;
  Qel::IO::SeekOffset tell() const override { return static_cast<Qel::IO::SeekOffset>(pos); }
  using Qel::IO::Base::mark_end;
  using Qel::IO::Base::require_access;

  std::string data;
  std::size_t pos = 0;
  // Sizes requested by each do_read and do_write.
  std::vector<std::size_t> reads, writes;
  // At most this many bytes per write, and this many in all.
  std::size_t write_limit = std::numeric_limits<std::size_t>::max();
  std::size_t write_budget = std::numeric_limits<std::size_t>::max();
};

// A scratch directory that writes and reads its files by name.
class TempDir : public ScratchDir {
public:
  // Returns the file's path.
  std::string write(const std::string &name, const std::string &content) const {
    write_bytes(path(name), content);
    return path(name);
  }
  std::string read(const std::string &name) const { return read_bytes(path(name)); }
};

// Every readable kind over the same bytes, for behaviour they must share.
enum class Kind { Memory, Default, Slice, Buffered, File, BufferedFile };
const char *kind_name(Kind kind);
inline const Kind all_kinds[] = {Kind::Memory, Kind::Default, Kind::Slice, Kind::Buffered, Kind::File, Kind::BufferedFile};

// A stream of one kind with whatever lies beneath it; layers go before what they use.
class Opened {
public:
  Opened(Kind kind, const std::string &content, const TempDir &dir);
  ~Opened();
  Qel::IO::Base &top() { return *owned.back(); }

private:
  std::string content;
  std::vector<std::unique_ptr<Qel::IO::Base>> owned;
};

}  // namespace QelTest

#endif
