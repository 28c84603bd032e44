/*
 * Wraps the POSIX calls behind the descriptor-backed streams: seeking with lseek64, reading and
 * writing with restart after signals, closing, and setting the nonblocking and close-on-exec
 * flags. Failures not handled here become system_error, named by the failing call.
 */
#include "io/handle.h"

#include "core/except.h"
#include "io/except.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Qel::IO {

SeekOffset sys_seek(const NativeHandle &handle, SeekOffset offset, SeekType origin) {
  int whence;
  switch (origin) {
    case BEGIN: whence = SEEK_SET; break;
    case CURRENT: whence = SEEK_CUR; break;
    case END: whence = SEEK_END; break;
    // An origin outside the three gives invalid_argument before any system call is made.
    default: throw std::invalid_argument("IO::sys_seek");
  }
  off64_t ret = lseek64(handle.get(), offset, whence);
  if (ret == -1) {
    if (errno == EINVAL)
      throw bad_seek(offset, origin);
    // Other failures, such as a descriptor that cannot seek, become system_error.
    throw system_error("lseek64");
  }
  return ret;
}

namespace {

// Runs a read or write again when a signal interrupts it; one that would block gives 0.
template <typename Call>
std::size_t retry_interrupted(Call call, const char *name) {
  for (;;) {
    const ssize_t ret = call();
    if (ret >= 0)
      return ret;
    if (errno == EINTR)
      continue;
    // EAGAIN means a nonblocking descriptor had nothing ready. Callers see 0 bytes, the same count
    // read returns at end of file.
    if (errno == EAGAIN)
      return 0;
    throw system_error(name);
  }
}

}  // namespace

std::size_t sys_read(const NativeHandle &handle, char *buffer, std::size_t size) {
  return retry_interrupted([&] { return ::read(handle.get(), buffer, size); }, "read");
}

std::size_t sys_write(const NativeHandle &handle, const char *data, std::size_t size) {
  return retry_interrupted([&] { return ::write(handle.get(), data, size); }, "write");
}

void sys_close(NativeHandle &handle) {
  if (!handle)
    return;
  ::close(handle.get());
  // Left empty, so a second sys_close does nothing.
  handle.set(-1);
}

void sys_set_blocking(const NativeHandle &handle, bool block) {
  int flags = fcntl(handle.get(), F_GETFL);
  // Only O_NONBLOCK changes; the other status flags from F_GETFL are written back as they were.
  flags &= ~O_NONBLOCK;
  if (!block)
    flags |= O_NONBLOCK;
  fcntl(handle.get(), F_SETFL, flags);
}

void sys_set_inherit(const NativeHandle &handle, bool inherit) {
  int flags = fcntl(handle.get(), F_GETFD);
  flags &= ~FD_CLOEXEC;
  if (!inherit)
    flags |= FD_CLOEXEC;
  fcntl(handle.get(), F_SETFD, flags);
}

}  // namespace Qel::IO
