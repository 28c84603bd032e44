/*
 * Implements the three console streams over descriptors 0, 1 and 2. instance hands out
 * function-local statics. The constructor of standard input records its terminal settings, and its
 * destructor puts them back when the statics are destroyed at exit. Reads and writes go straight
 * to the descriptor through the sys_ helpers. set_echo and set_line_mode edit the current terminal
 * flags, and redirect_to makes the console's descriptor a duplicate of another stream's.
 */
#include "io/console.h"

#include "core/except.h"

#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Qel::IO {

namespace {

// The terminal settings of standard input found at start-up. Only what was actually
// read is copied or put back: when standard input is no terminal there is nothing.
termios saved_termios;
bool termios_saved = false;

}  // namespace

Console &Console::instance(int stream) {
  static Console in(0), out(1), err(2);
  switch (stream) {
    case 0: return in;
    case 1: return out;
    case 2: return err;
  }
  // Any number other than 0, 1 or 2 throws, but only after the statics above exist.
  throw std::invalid_argument("Console::instance");
}

Console::Console(int n) : stream(n) {
  mode = n == 0 ? READ : WRITE;
  handle.set(n);
  if (n == 0) {
    // tcgetattr fails when standard input is no terminal. termios_saved then stays false, so
    // neither the destructor nor set_line_mode touches saved_termios.
    termios_saved = tcgetattr(0, &saved_termios) == 0;
    set_event_mask(E_INPUT);
  }
}

Console::~Console() {
  if (stream == 0 && termios_saved)
    tcsetattr(0, TCSADRAIN, &saved_termios);
}

void Console::set_block(bool block) {
  mode = block ? mode & ~NONBLOCK : mode | NONBLOCK;
  sys_set_blocking(handle, block);
}

void Console::set_inherit(bool inherit) {
  mode = inherit ? mode | INHERIT : mode & ~INHERIT;
  sys_set_inherit(handle, inherit);
}

std::size_t Console::do_write(const char *data, std::size_t size) {
  require_access(WRITE);
  return sys_write(handle, data, size);
}

std::size_t Console::do_read(char *buffer, std::size_t size) {
  require_access(READ);
  std::size_t got = sys_read(handle, buffer, size);
  if (got == 0)
    mark_end();
  return got;
}

const NativeHandle &Console::get_handle(Mode access) {
  require_access(access);
  return handle;
}

void Console::set_echo(bool echo) {
  require_access(READ);
  termios t;
  tcgetattr(handle.get(), &t);
  if (echo)
    t.c_lflag |= ECHO;
  else
    t.c_lflag &= ~ECHO;
  tcsetattr(handle.get(), TCSADRAIN, &t);
}

void Console::set_line_mode(bool line) {
  require_access(READ);
  termios t;
  if (tcgetattr(handle.get(), &t) == -1)
    throw system_error("tcgetattr");
  if (line) {
    t.c_lflag |= ICANON;
    // Only possible when start-up settings were read; otherwise the current end-of-file and
    // end-of-line characters stay as they are.
    if (termios_saved) {
      t.c_cc[VEOF] = saved_termios.c_cc[VEOF];
      t.c_cc[VEOL] = saved_termios.c_cc[VEOL];
    }
  } else {
    t.c_lflag &= ~ICANON;
    // VMIN 1 with VTIME 0: a read waits for at least one byte, with no timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  }
  if (tcsetattr(handle.get(), TCSADRAIN, &t) == -1)
    throw system_error("tcsetattr");
}

void Console::get_window_size(unsigned &rows, unsigned &columns) {
  require_access(WRITE);
  winsize ws;
  if (ioctl(handle.get(), TIOCGWINSZ, &ws) == -1)
    throw system_error("ioctl TIOCGWINSZ");
  rows = ws.ws_row;
  columns = ws.ws_col;
}

void Console::redirect_to(Base &other) {
  // The other stream's handle is asked for with this console's own mode, so the other stream must
  // allow that access.
  const NativeHandle &h = other.get_handle(mode);
  // dup2 turns descriptor 0, 1 or 2 into a copy of the other's descriptor; the other stream keeps
  // its own descriptor.
  dup2(h.get(), handle.get());
}

}  // namespace Qel::IO
