#ifndef QEL_GL_RENDER_RENDERABLE_H
#define QEL_GL_RENDER_RENDERABLE_H

#include "gl/core/matrix.h"
#include "gl/core/tag.h"
#include "math/bounding_sphere.h"

namespace Qel::GL {

class Renderer;

// Anything a view, a scene or a render sequence can draw. One frame of one view calls
// setup_frame once, render any number of times with the tags of its passes, then
// finish_frame once; containers forward each call to their members. render leaves the
// renderer's state stack as it found it.
class Renderable {
public:
  virtual ~Renderable();

  // The placement, or null for a thing that has none; culling and depth sorting read
  // it, and a thing without one is never culled.
  virtual const Matrix *get_matrix() const { return nullptr; }
  // In the thing's own coordinates, moved by get_matrix; null (or an empty sphere) keeps
  // the thing from being culled.
  virtual const Geometry::BoundingSphere *get_bounding_sphere() const { return nullptr; }

  virtual void setup_frame(Renderer &) {}
  virtual void finish_frame() {}
  // Tag 0 is the default pass; each renderable decides what it draws for other tags.
  virtual void render(Renderer &renderer, Tag tag) const = 0;
};

}  // namespace Qel::GL

#endif
