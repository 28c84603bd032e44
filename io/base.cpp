/*
 * Gives streams their byte-by-byte defaults on top of do_read and do_write, the once-only end flag
 * with its signal, access checks against the mode, and event dispatch for pollable streams.
 */
#include "io/base.h"

#include "core/mutex.h"
#include "io/except.h"

namespace Qel::IO {

namespace {

// Created on first use; in this system the first lock on a stream never races another.
Mutex &mutex_of(std::unique_ptr<Mutex> &mutex) {
  if (!mutex)
    mutex = std::make_unique<Mutex>();
  return *mutex;
}

}  // namespace

// Locking in the constructor and unlocking in the destructor ties the lock to the guard's scope.
Base::LockGuard::LockGuard(Base &stream) : mutex(mutex_of(stream.mutex)) { mutex.lock(); }

Base::LockGuard::~LockGuard() { mutex.unlock(); }

Base::Base() = default;

Base::~Base() {
  signal_destroyed.emit();
}

std::size_t Base::put(char c) { return do_write(&c, 1); }

int Base::get() {
  // The byte is widened through unsigned char, so -1 never collides with a byte value of 0 to 255.
  char c;
  if (do_read(&c, 1) == 0)
    return -1;
  return static_cast<unsigned char>(c);
}

bool Base::getline(std::string &line) {
  bool newline;
  return read_line(line, newline);
}

bool Base::read_line(std::string &line, bool &newline) {
  line.clear();
  newline = false;
  // Once the end flag is set, a further call returns false with an empty line.
  if (eof)
    return false;
  for (;;) {
    int c = get();
    if (c == '\n') {
      newline = true;
      break;
    }
    if (c == -1)
      break;
    line += static_cast<char>(c);
    if (eof)
      return !line.empty();
  }
  return eof ? !line.empty() : true;
}

void Base::mark_end() {
  if (eof)
    return;
  eof = true;
  signal_reached_end.emit();
}

Mode Base::require_access(Mode access) const {
  Mode shared = mode & access;
  if (!shared)
    throw invalid_access(access);
  return shared;
}

void EventObject::set_event_mask(EventMask mask) {
  events = mask;
  signal_event_mask_changed.emit(mask);
}

void EventObject::dispatch_events(EventMask mask) {
  // When both bits are set, input is announced before hangup, and after_dispatch always runs last.
  if (mask & E_INPUT)
    signal_input_ready.emit();
  if (mask & E_HANGUP)
    signal_reached_end.emit();
  after_dispatch(mask);
}

void EventObject::after_dispatch(EventMask) {}

}  // namespace Qel::IO
