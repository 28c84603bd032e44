#ifndef QEL_IO_CONSOLE_H
#define QEL_IO_CONSOLE_H

#include "io/base.h"

namespace Qel::IO {

// The stream over standard input (0), output (1) or error (2), with the terminal
// controls a text program needs. The three exist once each, from their first request
// until the program exits; leaving restores the terminal settings found at start-up.
class Console : public EventObject {
public:
  // The first call, whatever the number, builds all three in the order 0, 1, 2.
  static Console &instance(int stream);

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  const NativeHandle &get_handle(Mode access) override;
  const NativeHandle &get_wait_handle() override { return handle; }

  // Input console only.
  void set_echo(bool echo);
  // Input console only. Off: a read returns as soon as one byte is typed.
  void set_line_mode(bool line);
  // Output consoles only.
  void get_window_size(unsigned &rows, unsigned &columns);
  // Makes the console's descriptor refer to what the other stream's descriptor does.
  void redirect_to(Base &other);

private:
  explicit Console(int stream);
  ~Console() override;

  int stream;
  NativeHandle handle;
};

}  // namespace Qel::IO

#endif
