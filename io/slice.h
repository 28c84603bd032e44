#ifndef QEL_IO_SLICE_H
#define QEL_IO_SLICE_H

#include "io/base.h"

#include <sigc++/trackable.h>

namespace Qel::IO {

// A byte range of another seekable stream, positioned from 0. Several slices may share
// one stream beneath: each puts it back where it needs it before every transfer, under
// the lock of that stream. The stream beneath is not owned.
class Slice : public Seekable, public sigc::trackable {
public:
  Slice(Seekable &below, SeekOffset start, SeekOffset length);

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  std::size_t put(char c) override;
  int get() override;
  const NativeHandle &get_handle(Mode access) override;

  SeekOffset seek(SeekOffset offset, SeekType origin) override;
  SeekOffset tell() const override { return position; }

private:
  std::size_t prepare(Mode direction, std::size_t size);
  void position_lost() { lost = true; }

  Seekable &below;
  SeekOffset start;
  SeekOffset length;
  SeekOffset position = 0;
  bool lost = true;
};

}  // namespace Qel::IO

#endif
