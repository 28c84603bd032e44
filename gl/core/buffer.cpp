/*
 * Checks a buffer's state and ranges before passing calls to the GL backend. Storage is allocated
 * once, after which the size stays fixed, and a mapped flag keeps map, unmap and writes in order.
 * An AsyncTransfer holds a pending write to a range and finishes it on complete, move-assignment
 * or destruction, at most once.
 */
#include "gl/core/buffer.h"

#include <stdexcept>
#include <utility>
#include "gl/except.h"
#include "strings/format.h"

namespace Qel::GL {

void Buffer::storage(std::uint64_t new_size, BufferUsage new_usage) {
  // Once allocated, the same size is a no-op that keeps the first usage, and any other size
  // throws.
  if (size) {
    if (new_size != size)
      throw incompatible_data("Buffer::storage");
    return;
  }
  if (!new_size)
    throw std::invalid_argument("Buffer::storage");
  size = new_size;
  usage = new_usage;
  allocate();
}

void Buffer::require_size(std::uint64_t n) const {
  if (size < n)
    throw buffer_too_small(format("buffer has %d bytes; %d required", size, n));
}

void Buffer::check_range(std::uint64_t offset, std::uint64_t n, const char *name) const {
  // Nothing is allocated yet, so there is no range to check.
  if (!size)
    throw invalid_operation(name);
  // Written so that no sum can wrap.
  if (offset > size || n > size - offset)
    throw std::out_of_range(name);
}

void Buffer::sub_data(std::uint64_t offset, std::uint64_t n, const void *data) {
  check_range(offset, n, "Buffer::sub_data");
  // GL refuses to write a mapped buffer.
  if (mapped)
    throw invalid_operation("Buffer::sub_data");
  OpenGLBuffer::sub_data(offset, n, data);
}

void Buffer::sub_data(const void *data) {
  sub_data(0, size, data);
}

void *Buffer::map() {
  if (!size || mapped)
    throw invalid_operation("Buffer::map");
  void *address = OpenGLBuffer::map();
  mapped = true;
  return address;
}

bool Buffer::unmap() {
  if (!size || !mapped)
    throw invalid_operation("Buffer::unmap");
  // The flag clears before the backend reports whether unmapping succeeded.
  mapped = false;
  return OpenGLBuffer::unmap();
}

Buffer::AsyncTransfer Buffer::sub_data_async(std::uint64_t offset, std::uint64_t n) {
  check_range(offset, n, "Buffer::sub_data_async");
  return AsyncTransfer(*this, offset, n);
}

Buffer::AsyncTransfer::AsyncTransfer(Buffer &b, std::uint64_t o, std::uint64_t s):
  buffer{&b},
  offset{o},
  size{s}
{
  allocate();
}

Buffer::AsyncTransfer::AsyncTransfer(AsyncTransfer &&other) noexcept:
  buffer{other.buffer},
  offset{other.offset},
  size{other.size},
  address{std::exchange(other.address, nullptr)}
{ }

Buffer::AsyncTransfer &Buffer::AsyncTransfer::operator=(AsyncTransfer &&other) {
  if (this != &other) {
    // A transfer still pending in this object is finished before it takes over the other's.
    complete();
    buffer = other.buffer;
    offset = other.offset;
    size = other.size;
    address = std::exchange(other.address, nullptr);
  }
  return *this;
}

Buffer::AsyncTransfer::~AsyncTransfer() {
  complete();
}

void Buffer::AsyncTransfer::complete() {
  if (address) {
    // The address is cleared first so the transfer finishes only once; a moved-from object, whose
    // address is null, finishes nothing.
    address = nullptr;
    finalize();
  }
}

}  // namespace Qel::GL
