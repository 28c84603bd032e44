#ifndef QEL_IO_HANDLE_H
#define QEL_IO_HANDLE_H

#include "io/mode.h"

#include <cstddef>

namespace Qel::IO {

// A POSIX file descriptor, -1 when there is none. Destroying a handle never closes
// the descriptor: that is the owner's business (sys_close).
class NativeHandle {
public:
  NativeHandle() = default;

  explicit operator bool() const { return fd != -1; }
  int get() const { return fd; }
  void set(int d) { fd = d; }

private:
  int fd = -1;
};

// lseek64 for the three origins; EINVAL (a target before the start) is a bad_seek.
SeekOffset sys_seek(const NativeHandle &handle, SeekOffset offset, SeekType origin);
// read(2) and write(2), restarted after a signal; EAGAIN transfers 0 bytes.
std::size_t sys_read(const NativeHandle &handle, char *buffer, std::size_t size);
std::size_t sys_write(const NativeHandle &handle, const char *data, std::size_t size);
// Closes the descriptor if there is one and leaves the handle empty.
void sys_close(NativeHandle &handle);
void sys_set_blocking(const NativeHandle &handle, bool block);
void sys_set_inherit(const NativeHandle &handle, bool inherit);

}  // namespace Qel::IO

#endif
