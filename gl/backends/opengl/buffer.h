#ifndef QEL_GL_BACKENDS_OPENGL_BUFFER_H
#define QEL_GL_BACKENDS_OPENGL_BUFFER_H

#include <cstdint>

namespace Qel::GL {

// The GL half of a Buffer: the buffer object, its storage, uploads and whole-buffer
// mappings. Edits go through named calls with direct state access, else through the
// device's scratch binding on GL_ARRAY_BUFFER, which spares rebinding a buffer that is
// edited repeatedly. Code that binds GL_ARRAY_BUFFER itself calls unbind_scratch first.
class OpenGLBuffer {
public:
  class AsyncTransfer;

  OpenGLBuffer(const OpenGLBuffer &) = delete;
  OpenGLBuffer &operator=(const OpenGLBuffer &) = delete;

  std::uint32_t get_id() const { return id; }

  // Binds 0 to GL_ARRAY_BUFFER when a scratch buffer is recorded, and forgets it.
  static void unbind_scratch();

protected:
  // Requires GL_ARB_vertex_buffer_object; the object exists at once, without storage.
  OpenGLBuffer();
  OpenGLBuffer(OpenGLBuffer &&) noexcept;
  ~OpenGLBuffer();

  // Storage of the front end's size, without data; immutable where the driver offers it.
  void allocate();
  // The front end has checked the range.
  void sub_data(std::uint64_t offset, std::uint64_t size, const void *data);
  // The whole buffer for reading and writing; std::runtime_error "OpenGLBuffer::map"
  // when GL hands back no address.
  void *map();
  // false when GL reports that the contents were lost while mapped.
  bool unmap();
  void bind_scratch();

  std::uint32_t id = 0;
};

// The GL half of Buffer::AsyncTransfer: maps the transfer's buffer and unmaps it again.
class OpenGLBuffer::AsyncTransfer {
protected:
  AsyncTransfer() = default;
  ~AsyncTransfer() = default;

  // Stores the address of the buffer's first byte in the transfer.
  void allocate();
  void finalize();
};

}  // namespace Qel::GL

#endif
