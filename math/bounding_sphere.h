#ifndef QEL_MATH_BOUNDING_SPHERE_H
#define QEL_MATH_BOUNDING_SPHERE_H

#include <cmath>
#include <vector>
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

  // An approximate sphere in three passes: the two points spanning it first (the one
  // farthest from the origin, then the one farthest from that), then each point outside
  // grows it halfway towards itself. Not empty, even at radius 0; no points give an
  // empty sphere.
  static BoundingSphere from_points(const std::vector<Vector3> &points);

  const Vector3 &get_center() const { return center; }
  float get_radius() const { return radius; }
  bool is_empty() const { return empty; }

private:
  Vector3 center;
  float radius = 0;
  bool empty = true;
};

inline BoundingSphere BoundingSphere::from_points(const std::vector<Vector3> &points) {
  if (points.empty())
    return BoundingSphere();
  // Scanning from the origin, a later point wins only when strictly farther.
  auto farthest_from = [&points](const Vector3 &from) {
    Vector3 best;
    float best_d2 = 0;
    for (const Vector3 &p : points) {
      const float d2 = LinAl::dot(p - from, p - from);
      if (d2 > best_d2) {
        best = p;
        best_d2 = d2;
      }
    }
    return best;
  };
  const Vector3 a = farthest_from(Vector3());
  const Vector3 b = farthest_from(a);
  Vector3 center = (a + b) * 0.5f;
  float radius2 = LinAl::dot(b - a, b - a) * 0.25f;
  float radius = std::sqrt(radius2);
  for (const Vector3 &p : points) {
    const float d2 = LinAl::dot(p - center, p - center);
    if (d2 > radius2) {
      const float d = std::sqrt(d2);
      const float new_radius = (radius + d) * 0.5f;
      center += (p - center) * ((1 - radius / d) * 0.5f);
      radius = new_radius;
      radius2 = new_radius * new_radius;
    }
  }
  return BoundingSphere(center, radius);
}

}  // namespace Qel::Geometry

#endif
