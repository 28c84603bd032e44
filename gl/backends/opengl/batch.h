#ifndef QEL_GL_BACKENDS_OPENGL_BATCH_H
#define QEL_GL_BACKENDS_OPENGL_BATCH_H

#include <cstdint>
#include "gl/core/data_type.h"
#include "gl/core/primitive_type.h"

namespace Qel::GL {

// The GL half of a Batch: the GL primitive and index type its draws use.
class OpenGLBatch {
public:
  // Requires GL_QEL_primitive_restart first when require is true; whether the driver can
  // restart primitives at a marker index.
  static bool check_restart(bool require);

  std::uint32_t get_gl_primitive() const { return gl_primitive; }
  std::uint32_t get_gl_index_type() const { return gl_index_type; }

protected:
  // A batch of patches requires GL_ARB_tessellation_shader.
  explicit OpenGLBatch(PrimitiveType type);

  // UNSIGNED_SHORT or UNSIGNED_INT.
  void set_index_type(DataType type);

private:
  std::uint32_t gl_primitive;
  std::uint32_t gl_index_type;
};

}  // namespace Qel::GL

#endif
