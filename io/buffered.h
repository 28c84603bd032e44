#ifndef QEL_IO_BUFFERED_H
#define QEL_IO_BUFFERED_H

#include "io/base.h"

#include <sigc++/trackable.h>

namespace Qel::IO {

// Buffers reads or writes over another stream, in one direction at a time. It flushes
// when the stream beneath announces a move; the stream beneath is not owned.
class Buffered : public Base, public sigc::trackable {
public:
  Buffered(Base &below, std::size_t size = 8192);
  ~Buffered() override;

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  std::size_t put(char c) override;
  bool getline(std::string &line) override;
  int get() override;
  const NativeHandle &get_handle(Mode access) override;

  // Writes out pending output, or drops read-ahead; the direction stays.
  void flush();
  void set_direction(Mode direction);
  Mode get_direction() const { return direction; }
  // Bytes held: read-ahead not yet taken, or output not yet written.
  std::size_t buffered_size() const { return end - cursor; }

private:
  friend class BufferedFile;

  int get_slow();
  // getline that also tells whether a newline was taken from the stream.
  bool getline_counted(std::string &line, bool &newline);

  Base &below;
  std::size_t buf_size;
  std::unique_ptr<char[]> buf;
  char *cursor;
  char *end;
  Mode direction = M_NONE;
};

// Kept inline: reading byte by byte must cost little more than a pointer step.
inline int Buffered::get() {
  if (direction == READ && cursor < end)
    return static_cast<unsigned char>(*cursor++);
  return get_slow();
}

}  // namespace Qel::IO

#endif
