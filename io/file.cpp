/*
 * Opens files by name on descriptors and layers a buffer over them. File maps its mode and
 * creation flags to open(2) flags and passes reads, writes and seeks straight to the descriptor.
 * It emits signal_flush_needed before it seeks, syncs or closes, so that layers above can write
 * out first. BufferedFile owns a File and a Buffered over it, and keeps its own position counted
 * from the bytes passing through the buffer. It answers tell from that count rather than from the
 * descriptor.
 */
#include "io/file.h"

#include "core/except.h"
#include "io/except.h"
#include "strings/format.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Qel::IO {

File::File(const std::string &name, Mode m, CreateFlags create) {
  if (!(m & READ_WRITE))
    throw std::invalid_argument("File::File mode");
  // Values above 7 carry bits outside the three flags. Of the values with EXCLUSIVE set, only 5
  // (CREATE | EXCLUSIVE) passes; 4, 6 and 7 are refused.
  if (create > 7 || ((create & EXCLUSIVE) && (!(create & CREATE) || (create & TRUNCATE))))
    throw std::invalid_argument("File::File create");
  mode = m;

  int flags;
  // After the check above the access is 1, 2 or 3, so the default case is READ_WRITE.
  switch (m & READ_WRITE) {
    case READ: flags = O_RDONLY; break;
    case WRITE: flags = O_WRONLY; break;
    default: flags = O_RDWR; break;
  }
  // Reading callers pass create and truncate too: they must never empty a file it reads.
  if (m & WRITE) {
    if (create & CREATE)
      flags |= O_CREAT;
    if (create & TRUNCATE)
      flags |= O_TRUNC;
    if (create & EXCLUSIVE)
      flags |= O_EXCL;
  }
  if (m & APPEND)
    flags |= O_APPEND;
  if (m & NONBLOCK)
    flags |= O_NONBLOCK;
  // Descriptors are close-on-exec unless INHERIT is asked for; open sets this at once, with no
  // later fcntl.
  if (!(m & INHERIT))
    flags |= O_CLOEXEC;

  // 0666 is the permission for a newly created file, before the process umask applies.
  handle.set(::open(name.c_str(), flags, 0666));
  if (!handle) {
    // errno is read right after open; nothing in between changes it.
    if (errno == ENOENT)
      throw file_not_found(name);
    if (errno == EEXIST)
      throw file_already_exists(name);
    throw system_error(format("open(%s)", name));
  }
}

File::~File() {
  // Layers listening above get their last chance to write through before the descriptor closes.
  signal_flush_needed.emit();
  sys_close(handle);
}

void File::set_block(bool block) {
  mode = block ? mode & ~NONBLOCK : mode | NONBLOCK;
  sys_set_blocking(handle, block);
}

void File::set_inherit(bool inherit) {
  mode = inherit ? mode | INHERIT : mode & ~INHERIT;
  sys_set_inherit(handle, inherit);
}

std::size_t File::do_write(const char *data, std::size_t size) {
  require_access(WRITE);
  if (size == 0)
    return 0;
  return sys_write(handle, data, size);
}

std::size_t File::do_read(char *buffer, std::size_t size) {
  require_access(READ);
  if (size == 0)
    return 0;
  std::size_t got = sys_read(handle, buffer, size);
  if (got == 0)
    mark_end();
  return got;
}

const NativeHandle &File::get_handle(Mode access) {
  require_access(access);
  return handle;
}

SeekOffset File::seek(SeekOffset offset, SeekType origin) {
  // Emitted before the move, so that pending output above lands at the old offset and read-ahead
  // above is dropped.
  signal_flush_needed.emit();
  SeekOffset pos = sys_seek(handle, offset, origin);
  // Any successful seek clears the end mark, even a seek to the end itself.
  clear_end();
  return pos;
}

// Reports the descriptor's own offset. Layers above that hold pending output or read-ahead may be
// at a different place.
SeekOffset File::tell() const { return sys_seek(handle, 0, CURRENT); }

void File::sync_to_disk() {
  signal_flush_needed.emit();
  fsync(handle.get());
}

BufferedFile::BufferedFile(const std::string &name, Mode m, File::CreateFlags create)
    : file(name, m, create), buffer(file, 8192) {
  mode = m;
  // An end seen on the file is reported as the end of this stream as well.
  file.signal_reached_end.connect(sigc::mem_fun(*this, &BufferedFile::mark_end));
}

void BufferedFile::set_block(bool block) { file.set_block(block); }

void BufferedFile::set_inherit(bool) { throw unsupported("BufferedFile::set_inherit"); }

const NativeHandle &BufferedFile::get_handle(Mode) { throw unsupported("BufferedFile::get_handle"); }

void BufferedFile::prepare_write() {
  // The read-ahead has moved the file offset past our position: writing now would
  // land there. Seeking the file drops the read-ahead and puts the offset back.
  if (buffer.get_direction() == READ && buffer.buffered_size() > 0)
    file.seek(position, BEGIN);
}

std::size_t BufferedFile::do_write(const char *data, std::size_t size) {
  prepare_write();
  // Qualified calls go to Buffered's own members without virtual dispatch.
  std::size_t n = buffer.Buffered::do_write(data, size);
  position += n;
  return n;
}

std::size_t BufferedFile::put(char c) {
  prepare_write();
  std::size_t n = buffer.Buffered::put(c);
  position += n;
  return n;
}

std::size_t BufferedFile::do_read(char *data, std::size_t size) {
  std::size_t n = buffer.Buffered::do_read(data, size);
  position += n;
  return n;
}

bool BufferedFile::getline(std::string &line) {
  bool newline;
  bool ok = buffer.getline_counted(line, newline);
  // The position counts the newline taken from the stream even though line leaves it out: a line
  // "ab" ended by '\n' moves it by 3.
  position += line.size() + (newline ? 1 : 0);
  return ok;
}

SeekOffset BufferedFile::seek(SeekOffset offset, SeekType origin) {
  if (origin == CURRENT) {
    SeekOffset target;
    // CURRENT becomes an absolute target from our own position, because the file's offset runs
    // ahead by any read-ahead. A sum beyond the range of SeekOffset is a bad_seek.
    if (__builtin_add_overflow(offset, position, &target))
      throw bad_seek(offset, origin);
    offset = target;
    origin = BEGIN;
  }
  // This stream's own signal lets layers above write through first; file.seek then sends the
  // file's signal, which empties the buffer.
  signal_flush_needed.emit();
  try {
    position = file.seek(offset, origin);
  } catch (...) {
    // The buffer was dropped on the way; the file offset must follow our position again.
    try {
      file.seek(position, BEGIN);
    } catch (...) {
    }
    throw;
  }
  clear_end();
  return position;
}

}  // namespace Qel::IO
