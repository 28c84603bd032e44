/*
 * Reads a buffer's whole contents back from GL. It binds the buffer to GL_COPY_READ_BUFFER, calls
 * glGetBufferSubData through loaded function pointers, then unbinds that target.
 */
#include "tests/gl/core/buffer_helpers.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"

namespace QelTest {

std::vector<std::uint8_t> read_buffer(const Qel::GL::Buffer &buffer) {
  auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(Qel::GL::get_proc_address("glBindBuffer"));
  auto read = reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(Qel::GL::get_proc_address("glGetBufferSubData"));
  std::vector<std::uint8_t> bytes(buffer.get_size());
  bind(GL_COPY_READ_BUFFER, buffer.get_id());
  read(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
  bind(GL_COPY_READ_BUFFER, 0);
  return bytes;
}

}  // namespace QelTest
