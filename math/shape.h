#ifndef QEL_MATH_SHAPE_H
#define QEL_MATH_SHAPE_H

#include "math/vector.h"

#include <stdexcept>

namespace Qel::Geometry {

// Axis-aligned box between a minimum and a maximum corner.
template <typename T, unsigned D>
class BoundingBox {
public:
  BoundingBox(const LinAl::Vector<T, D> &minimum, const LinAl::Vector<T, D> &maximum)
      : min_point(minimum), max_point(maximum) {
    for (unsigned i = 0; i < D; ++i)
      if (minimum[i] > maximum[i])
        throw std::invalid_argument("BoundingBox::BoundingBox");
  }

  const LinAl::Vector<T, D> &get_minimum_point() const { return min_point; }
  const LinAl::Vector<T, D> &get_maximum_point() const { return max_point; }

private:
  LinAl::Vector<T, D> min_point;
  LinAl::Vector<T, D> max_point;
};

// A half-line from an origin along a unit direction, up to a limit (0: no limit).
template <typename T, unsigned D>
class Ray {
public:
  // The direction is normalised here.
  Ray(const LinAl::Vector<T, D> &origin, const LinAl::Vector<T, D> &direction, T limit = T(0))
      : origin(origin), direction(LinAl::normalize(direction)), limit(limit) {}

  const LinAl::Vector<T, D> &get_origin() const { return origin; }
  const LinAl::Vector<T, D> &get_direction() const { return direction; }
  T get_limit() const { return limit; }

private:
  LinAl::Vector<T, D> origin;
  LinAl::Vector<T, D> direction;
  T limit;
};

// Where a ray crosses a shape's surface.
template <typename T, unsigned D>
struct RayHit {
  LinAl::Vector<T, D> position;
  // Unit length, pointing out of the shape.
  LinAl::Vector<T, D> normal;
  // From the ray's origin along its direction.
  T distance = T(0);
  // True where the ray goes in, false where it comes out.
  bool entering = false;
};

// How a box lies relative to a shape.
enum Coverage {
  NOT_COVERED = 0,
  PARTIALLY_COVERED = 2,
  FULLY_COVERED = 3
};

// A solid shape in its own coordinate space.
template <typename T, unsigned D>
class Shape {
public:
  virtual ~Shape() = default;

  // A new copy, owned by the caller.
  virtual Shape *clone() const = 0;
  virtual BoundingBox<T, D> bounding_box() const = 0;
  // Inside or on the surface.
  virtual bool contains(const LinAl::Vector<T, D> &point) const = 0;
  virtual unsigned max_ray_hits() const = 0;
  // Writes up to size hits in order along the ray into hits (which may be null to
  // only count them) and returns their number.
  virtual unsigned intersect_ray(const Ray<T, D> &ray, RayHit<T, D> *hits, unsigned size) const = 0;
  virtual Coverage classify_box(const BoundingBox<T, D> &box) const = 0;

protected:
  Shape() = default;
  Shape(const Shape &) = default;
  Shape &operator=(const Shape &) = default;
};

}  // namespace Qel::Geometry

#endif
