#include "io/buffered.h"

#include "core/except.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Qel::IO {

Buffered::Buffered(Base &b, std::size_t size)
    : below(b), buf_size(size), buf(new char[size]), cursor(buf.get()), end(buf.get()) {
  mode = below.get_mode();
  below.signal_flush_needed.connect(sigc::mem_fun(*this, &Buffered::flush));
}

Buffered::~Buffered() {
  try {
    flush();
  } catch (...) {
    // Nothing can report a failure from a destructor; the data is lost.
  }
}

void Buffered::set_block(bool) { throw unsupported("Buffered::set_block"); }

void Buffered::set_inherit(bool) { throw unsupported("Buffered::set_inherit"); }

const NativeHandle &Buffered::get_handle(Mode) { throw unsupported("Buffered::get_handle"); }

void Buffered::set_direction(Mode d) {
  if (d == direction)
    return;
  // Checked here so that a write on a read-only stream fails at once instead of
  // sitting in the buffer until a flush (or a destructor) drops it.
  if (d != M_NONE)
    require_access(d);
  flush();
  direction = d;
}

void Buffered::flush() {
  if (direction == WRITE) {
    // Keep writing while the stream beneath takes something: one short write is no failure.
    while (cursor < end) {
      std::size_t n = below.do_write(cursor, end - cursor);
      if (n == 0) {
        cursor = end = buf.get();
        throw std::runtime_error("Couldn't flush all data");
      }
      cursor += n;
    }
    cursor = end = buf.get();
  } else if (direction == READ) {
    cursor = end = buf.get();
    // The stream beneath is about to move or has changed direction: its end is no
    // longer ours.
    clear_end();
  }
}

std::size_t Buffered::do_write(const char *data, std::size_t size) {
  set_direction(WRITE);
  if (size < buf_size - (end - buf.get())) {
    std::memcpy(end, data, size);
    end += size;
    return size;
  }
  flush();
  if (size < buf_size) {
    std::memcpy(end, data, size);
    end += size;
    return size;
  }
  return below.do_write(data, size);
}

std::size_t Buffered::do_read(char *data, std::size_t size) {
  set_direction(READ);
  std::size_t count;
  std::size_t held = end - cursor;
  if (size <= held) {
    std::memcpy(data, cursor, size);
    cursor += size;
    count = size;
  } else {
    std::memcpy(data, cursor, held);
    cursor = end = buf.get();
    std::size_t rest = size - held;
    if (rest < buf_size) {
      std::size_t got = below.do_read(buf.get(), buf_size);
      end = buf.get() + got;
      std::size_t n = std::min(rest, got);
      std::memcpy(data + held, cursor, n);
      cursor += n;
      count = held + n;
    } else {
      count = held + below.do_read(data + held, rest);
    }
  }
  if (below.at_end() && cursor == end)
    mark_end();
  else
    clear_end();
  return count;
}

std::size_t Buffered::put(char c) {
  set_direction(WRITE);
  if (end < buf.get() + buf_size) {
    *end++ = c;
    return 1;
  }
  return do_write(&c, 1);
}

int Buffered::get_slow() {
  set_direction(READ);
  if (cursor < end)
    return static_cast<unsigned char>(*cursor++);
  char c;
  if (do_read(&c, 1) == 0)
    return -1;
  return static_cast<unsigned char>(c);
}

bool Buffered::getline(std::string &line) {
  bool newline;
  return getline_counted(line, newline);
}

bool Buffered::getline_counted(std::string &line, bool &newline) {
  set_direction(READ);
  if (char *nl = static_cast<char *>(std::memchr(cursor, '\n', end - cursor))) {
    line.assign(cursor, nl);
    cursor += nl - cursor + 1;
    newline = true;
    return true;
  }
  return Base::read_line(line, newline);
}

}  // namespace Qel::IO
