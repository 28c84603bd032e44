#ifndef QEL_IO_BASE_H
#define QEL_IO_BASE_H

#include "core/noncopyable.h"
#include "io/handle.h"
#include "io/mode.h"

#include <sigc++/signal.h>

#include <cstddef>
#include <memory>
#include <string>

namespace Qel {
class Mutex;
}

namespace Qel::IO {

// A byte stream. Streams stack: buffering layers, slices and compressed streams work
// over another stream they do not own, and keep consistent with it through the signals.
class Base : private NonCopyable {
public:
  // Emitted once when a read finds no more bytes.
  sigc::signal<void> signal_reached_end;
  // Emitted before the position changes or the stream closes, so that layers above
  // write out or drop what they hold.
  sigc::signal<void> signal_flush_needed;
  // Emitted when the stream is being destroyed.
  sigc::signal<void> signal_destroyed;

  // Scoped lock on the stream's own mutex; slices hold it on the stream beneath them.
  class LockGuard {
  public:
    explicit LockGuard(Base &stream);
    ~LockGuard();
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

  private:
    Mutex &mutex;
  };

  ~Base() override;

  virtual void set_block(bool block) = 0;
  virtual void set_inherit(bool inherit) = 0;
  // Transfer up to size bytes; return the count transferred (0 at the end when reading).
  virtual std::size_t do_write(const char *data, std::size_t size) = 0;
  virtual std::size_t do_read(char *buffer, std::size_t size) = 0;
  // Write one byte; return 1 or 0.
  virtual std::size_t put(char c);
  // Read one line without its newline; false once the end is reached with nothing read.
  virtual bool getline(std::string &line);
  // The next byte as 0 to 255, or -1 when there is none.
  virtual int get();
  virtual const NativeHandle &get_handle(Mode access) = 0;

  Mode get_mode() const { return mode; }
  bool at_end() const { return eof; }

protected:
  Base();

  // Sets the end flag and announces it, once.
  void mark_end();
  void clear_end() { eof = false; }
  // The default getline, byte by byte through get; also tells whether it took a newline.
  bool read_line(std::string &line, bool &newline);
  // The bits of the requested access the stream allows; invalid_access if none.
  Mode require_access(Mode access) const;

  Mode mode = READ;

private:
  bool eof = false;
  std::unique_ptr<Mutex> mutex;
};

// A stream with a position.
class Seekable : public Base {
public:
  // Moves the position and returns the new absolute position.
  virtual SeekOffset seek(SeekOffset offset, SeekType origin) = 0;
  virtual SeekOffset tell() const = 0;
};

// A stream a poller can wait on.
class EventObject : public Base {
public:
  sigc::signal<void> signal_input_ready;
  sigc::signal<void, EventMask> signal_event_mask_changed;

  void set_event_mask(EventMask mask);
  EventMask get_event_mask() const { return events; }
  // Emits the signals for the polled bits, then lets the kind react.
  void dispatch_events(EventMask mask);

  virtual const NativeHandle &get_wait_handle() = 0;

protected:
  virtual void after_dispatch(EventMask mask);

private:
  EventMask events = E_NONE;
};

}  // namespace Qel::IO

#endif
