/*
 * Creates, sizes, fills and maps GL buffer objects, taking their size from the Buffer front end
 * through front_size. With direct state access each edit names the buffer; otherwise it binds the
 * buffer to GL_ARRAY_BUFFER through bind_scratch, which records the bound buffer in the current
 * Device so that repeated edits skip glBindBuffer. AsyncTransfer maps its buffer in allocate and
 * unmaps it in finalize.
 */
#include "gl/backends/opengl/buffer.h"

#include <stdexcept>
#include <utility>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/buffer.h"
#include "gl/core/device.h"

namespace Qel::GL {

namespace {

std::uint64_t front_size(const OpenGLBuffer &buffer) {
  // Valid only because every OpenGLBuffer is the base of a Buffer.
  return static_cast<const Buffer &>(buffer).get_size();
}

constexpr GLbitfield storage_flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT;

}  // namespace

OpenGLBuffer::OpenGLBuffer() {
  static const RequireOnce check{ARB_vertex_buffer_object};
  if (ARB_direct_state_access)
    glCreateBuffers(1, &id);
  else
    glGenBuffers(1, &id);
}

// The source keeps id 0, so its destructor deletes nothing.
OpenGLBuffer::OpenGLBuffer(OpenGLBuffer &&other) noexcept:
  id{std::exchange(other.id, 0)}
{ }

OpenGLBuffer::~OpenGLBuffer() {
  Device *device = Device::find_current();
  // Without a current device no GL call is made at all, and the object is not deleted.
  if (!device)
    return;
  // Clears the record first, so the device never names a destroyed buffer.
  if (device->scratch_buffer == this)
    unbind_scratch();
  if (id)
    glDeleteBuffers(1, &id);
}

void OpenGLBuffer::allocate() {
  auto size = static_cast<GLsizeiptr>(front_size(*this));
  // Storage with flags is immutable in size; the glBufferData fallbacks give mutable storage with
  // GL_STATIC_DRAW.
  if (ARB_buffer_storage) {
    if (ARB_direct_state_access) {
      glNamedBufferStorage(id, size, nullptr, storage_flags);
    } else {
      bind_scratch();
      glBufferStorage(GL_ARRAY_BUFFER, size, nullptr, storage_flags);
    }
  } else if (ARB_direct_state_access) {
    glNamedBufferData(id, size, nullptr, GL_STATIC_DRAW);
  } else {
    bind_scratch();
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
  }
}

void OpenGLBuffer::sub_data(std::uint64_t offset, std::uint64_t size, const void *data) {
  if (ARB_direct_state_access) {
    glNamedBufferSubData(id, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  } else {
    bind_scratch();
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  }
}

void *OpenGLBuffer::map() {
  static const RequireOnce check{ARB_map_buffer_range};
  auto size = static_cast<GLsizeiptr>(front_size(*this));
  void *address = nullptr;
  if (ARB_direct_state_access) {
    address = glMapNamedBufferRange(id, 0, size, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
  } else {
    // Without a way to unmap, a mapping could never be ended.
    static const RequireOnce check_unmap{OES_mapbuffer};
    bind_scratch();
    address = glMapBufferRange(GL_ARRAY_BUFFER, 0, size, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
  }
  if (!address)
    throw std::runtime_error("OpenGLBuffer::map");
  return address;
}

bool OpenGLBuffer::unmap() {
  if (ARB_direct_state_access)
    return glUnmapNamedBuffer(id);
  if (OES_mapbuffer) {
    bind_scratch();
    return glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  // Without an unmap entry point, success is reported and no GL call is made.
  return true;
}

void OpenGLBuffer::bind_scratch() {
  OpenGLBuffer *&scratch = Device::get_current().scratch_buffer;
  // Already bound: the glBindBuffer is skipped.
  if (scratch != this) {
    glBindBuffer(GL_ARRAY_BUFFER, id);
    scratch = this;
  }
}

void OpenGLBuffer::unbind_scratch() {
  OpenGLBuffer *&scratch = Device::get_current().scratch_buffer;
  if (scratch) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    scratch = nullptr;
  }
}

void OpenGLBuffer::AsyncTransfer::allocate() {
  auto &self = static_cast<Buffer::AsyncTransfer &>(*this);
  self.address = static_cast<char *>(self.buffer->map());
}

void OpenGLBuffer::AsyncTransfer::finalize() {
  static_cast<Buffer::AsyncTransfer &>(*this).buffer->unmap();
}

}  // namespace Qel::GL
