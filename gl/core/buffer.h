#ifndef QEL_GL_CORE_BUFFER_H
#define QEL_GL_CORE_BUFFER_H

#include <cstdint>
#include "gl/backends/opengl/buffer.h"

namespace Qel::GL {

// How often a buffer's data is rewritten. Recorded only: every buffer is allocated alike.
enum BufferUsage : std::uint32_t {
  STATIC = 0,   // written once (meshes)
  DYNAMIC = 1,  // rewritten often (program data, instance data, texture staging)
};

// A block of GPU memory of fixed size, given storage once. Data go into ranges of it
// directly, through a mapping, or through an AsyncTransfer that keeps it mapped while the
// transfer lives. A bigger buffer replaces a small one; a buffer never grows.
class Buffer: public OpenGLBuffer {
public:
  class AsyncTransfer;

  // Creates the GL object, without storage.
  Buffer() = default;

  // Once: the same size again does nothing, another one throws incompatible_data
  // "Buffer::storage"; size 0 throws std::invalid_argument "Buffer::storage".
  void storage(std::uint64_t size, BufferUsage usage);

  std::uint64_t get_size() const { return size; }
  BufferUsage get_usage() const { return usage; }
  bool is_mapped() const { return mapped; }

  // buffer_too_small "buffer has <size> bytes; <n> required" when the size is below n.
  void require_size(std::uint64_t n) const;

  // invalid_operation "Buffer::sub_data" without storage or while mapped,
  // std::out_of_range "Buffer::sub_data" for a range outside the buffer.
  void sub_data(std::uint64_t offset, std::uint64_t size, const void *data);
  // The whole buffer.
  void sub_data(const void *data);

  // The whole buffer for reading and writing: the address of its first byte.
  // invalid_operation "Buffer::map" without storage or while mapped.
  void *map();
  // invalid_operation "Buffer::unmap" without storage or when not mapped; GL's report of
  // whether the contents survived the mapping.
  bool unmap();

  // A transfer into the range, mapping the buffer until the transfer ends; the range
  // is checked as by sub_data, with the name "Buffer::sub_data_async".
  AsyncTransfer sub_data_async(std::uint64_t offset, std::uint64_t size);

private:
  void check_range(std::uint64_t offset, std::uint64_t n, const char *name) const;

  std::uint64_t size = 0;
  BufferUsage usage = STATIC;
  bool mapped = false;
};

// A write into a buffer through memory that stays mapped while the object lives; the
// buffer is unmapped when it ends. get_address is the buffer's first byte: the writer
// adds the offset. Move-only; an empty or moved-from transfer unmaps nothing.
class Buffer::AsyncTransfer: public OpenGLBuffer::AsyncTransfer {
public:
  AsyncTransfer() = default;
  AsyncTransfer(AsyncTransfer &&other) noexcept;
  AsyncTransfer &operator=(AsyncTransfer &&other);
  ~AsyncTransfer();

  Buffer *get_buffer() const { return buffer; }
  std::uint64_t get_offset() const { return offset; }
  std::uint64_t get_size() const { return size; }
  void *get_address() const { return address; }

private:
  friend class Buffer;
  friend class OpenGLBuffer::AsyncTransfer;

  AsyncTransfer(Buffer &buffer, std::uint64_t offset, std::uint64_t size);
  void complete();

  Buffer *buffer = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  char *address = nullptr;
};

}  // namespace Qel::GL

#endif
