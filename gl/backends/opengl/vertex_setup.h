#ifndef QEL_GL_BACKENDS_OPENGL_VERTEX_SETUP_H
#define QEL_GL_BACKENDS_OPENGL_VERTEX_SETUP_H

#include <cstdint>
#include "gl/core/vertex_format.h"

namespace Qel::GL {

class VertexArray;

// The GL half of a VertexSetup: the vertex array object and the attribute layout written
// into it. With direct state access and separate attribute formats it is edited by name;
// otherwise through attribute pointers on the bound object.
class OpenGLVertexSetup {
public:
  OpenGLVertexSetup(const OpenGLVertexSetup &) = delete;
  OpenGLVertexSetup &operator=(const OpenGLVertexSetup &) = delete;

  std::uint32_t get_id() const { return id; }

  // Integer attributes require GL_EXT_gpu_shader4, per-instance data
  // GL_ARB_instanced_arrays.
  static void require_format(const VertexFormat &format, bool instanced);

protected:
  // Requires GL_ARB_vertex_array_object.
  OpenGLVertexSetup();
  OpenGLVertexSetup(OpenGLVertexSetup &&) noexcept;
  ~OpenGLVertexSetup();

  // Rewrites the changed parts: 0x1 vertex array, 0x2 instance array, 0x4 index buffer.
  // Without named editing the caller has bound the object.
  void update(unsigned mask) const;
  // Detaches the buffers.
  void unload();

  std::uint32_t id = 0;

private:
  void update_array(const VertexArray &array, unsigned binding, unsigned divisor) const;
};

}  // namespace Qel::GL

#endif
