#ifndef QEL_GL_RENDER_PLACEABLE_H
#define QEL_GL_RENDER_PLACEABLE_H

#include "gl/core/matrix.h"

namespace Qel::GL {

// Anything with a placement matrix that other code may set: cameras, lights, object
// instances, things the animation player moves. The identity until set.
class Placeable {
public:
  virtual ~Placeable();

  // Overrides may derive their own state from the matrix instead of keeping it as given.
  virtual void set_matrix(const Matrix &m) { matrix = m; }
  virtual const Matrix &get_matrix() const { return matrix; }

protected:
  Matrix matrix;
};

}  // namespace Qel::GL

#endif
