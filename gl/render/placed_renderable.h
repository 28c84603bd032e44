#ifndef QEL_GL_RENDER_PLACED_RENDERABLE_H
#define QEL_GL_RENDER_PLACED_RENDERABLE_H

#include "gl/render/placeable.h"
#include "gl/render/renderable.h"

namespace Qel::GL {

// The Renderable side of a placed renderable. A class deriving from Renderable and
// Placeable cannot override either get_matrix itself, both having the same parameters
// and different results; this one answers Renderable's from the placement it is told.
class PlacementRenderable: public Renderable {
public:
  const Matrix *get_matrix() const final { return &get_placement(); }

protected:
  virtual const Matrix &get_placement() const = 0;
};

// A drawable thing with a placement that other code sets, such as an object instance: it
// always has a matrix, the one set through its Placeable side.
class PlacedRenderable: public PlacementRenderable, public Placeable {
public:
  // On a placed renderable itself, get_matrix is the Placeable's.
  using Placeable::get_matrix;

protected:
  const Matrix &get_placement() const final { return matrix; }
};

}  // namespace Qel::GL

#endif
