#ifndef QEL_MATH_HYPER_SPHERE_H
#define QEL_MATH_HYPER_SPHERE_H

#include "math/shape.h"
#include "math/vector.h"

#include <cmath>
#include <stdexcept>

namespace Qel::Geometry {

// Solid sphere of D dimensions centred on the origin.
template <typename T, unsigned D>
class HyperSphere : public Shape<T, D> {
public:
  explicit HyperSphere(T radius) : radius(radius) {
    if (!(radius > T(0)))
      throw std::invalid_argument("HyperSphere::HyperShpere");
  }

  T get_radius() const { return radius; }

  HyperSphere *clone() const override { return new HyperSphere(radius); }

  BoundingBox<T, D> bounding_box() const override {
    LinAl::Vector<T, D> corner;
    for (unsigned i = 0; i < D; ++i)
      corner[i] = radius;
    return BoundingBox<T, D>(-corner, corner);
  }

  bool contains(const LinAl::Vector<T, D> &point) const override {
    return radius * radius >= LinAl::dot(point, point);
  }

  unsigned max_ray_hits() const override { return 2; }

  unsigned intersect_ray(const Ray<T, D> &ray, RayHit<T, D> *hits, unsigned size) const override {
    using std::sqrt;
    const LinAl::Vector<T, D> &origin = ray.get_origin();
    const LinAl::Vector<T, D> &direction = ray.get_direction();
    const T limit = ray.get_limit();
    // Distance along the ray to the point of its line nearest to the centre.
    const T h = LinAl::dot(direction, origin);
    const LinAl::Vector<T, D> nearest = origin - direction * h;
    const T q = radius * radius - LinAl::dot(nearest, nearest);
    if (q < T(0) || size == 0)
      return 0;
    const T s = sqrt(q);
    const T distances[2] = {-s - h, s - h};
    unsigned count = 0;
    for (unsigned i = 0; i < 2 && count < size; ++i) {
      const T t = distances[i];
      if (t < T(0) || (limit != T(0) && t > limit))
        continue;
      if (hits) {
        RayHit<T, D> &hit = hits[count];
        hit.position = origin + direction * t;
        hit.normal = hit.position / LinAl::length(hit.position);
        hit.distance = t;
        hit.entering = (i == 0);
      }
      ++count;
    }
    return count;
  }

  // Exact for a sphere around the origin: the box's corner farthest from the centre
  // decides whether all of it is inside, and its point nearest to the centre, which
  // is among the candidates tried, whether any of it is.
  Coverage classify_box(const BoundingBox<T, D> &box) const override {
    using std::abs;
    const LinAl::Vector<T, D> &a = box.get_minimum_point();
    const LinAl::Vector<T, D> &b = box.get_maximum_point();
    LinAl::Vector<T, D> farthest;
    unsigned straddled = 0;
    for (unsigned i = 0; i < D; ++i) {
      farthest[i] = abs(a[i]) > abs(b[i]) ? abs(a[i]) : abs(b[i]);
      if (a[i] < T(0) && b[i] > T(0))
        straddled |= 1u << i;
    }
    if (contains(farthest))
      return FULLY_COVERED;
    // Bit i of a combination picks b's value on axis i; x varies fastest. Straddled
    // axes stay at 0, so combinations that set their bits would repeat a point.
    for (unsigned combination = 0; combination < (1u << D); ++combination) {
      if (combination & straddled)
        continue;
      LinAl::Vector<T, D> candidate;
      for (unsigned i = 0; i < D; ++i)
        if (!(straddled & (1u << i)))
          candidate[i] = (combination & (1u << i)) ? b[i] : a[i];
      if (contains(candidate))
        return PARTIALLY_COVERED;
    }
    return NOT_COVERED;
  }

private:
  T radius;
};

}  // namespace Qel::Geometry

#endif
