#ifndef QEL_MATH_BOUNDING_SPHERE_H
#define QEL_MATH_BOUNDING_SPHERE_H

#include "math/vector.h"

namespace Qel::Geometry {

// The sphere that encloses a drawable thing, in its own coordinates, for culling and
// depth sorting. An empty sphere encloses nothing known: users treat it as no sphere
// at all, so a thing that reports one is never culled.
class BoundingSphere {
public:
  using Vector3 = LinAl::Vector<float, 3>;

  // An empty sphere.
  BoundingSphere() = default;
  BoundingSphere(const Vector3 &center, float radius) : center(center), radius(radius), empty(false) {}

  const Vector3 &get_center() const { return center; }
  float get_radius() const { return radius; }
  bool is_empty() const { return empty; }

private:
  Vector3 center;
  float radius = 0;
  bool empty = true;
};

}  // namespace Qel::Geometry

#endif
