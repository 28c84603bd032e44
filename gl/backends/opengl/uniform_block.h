#ifndef QEL_GL_BACKENDS_OPENGL_UNIFORM_BLOCK_H
#define QEL_GL_BACKENDS_OPENGL_UNIFORM_BLOCK_H

namespace Qel::GL {

// The GL half of a UniformBlock: it checks what a block of uniforms needs of the driver.
class OpenGLUniformBlock {
protected:
  // Requires GL_ARB_shader_objects and, for a named block kept in a buffer,
  // GL_ARB_uniform_buffer_object; the default block of plain uniforms needs no buffer.
  explicit OpenGLUniformBlock(bool buffer_backed);
};

}  // namespace Qel::GL

#endif
