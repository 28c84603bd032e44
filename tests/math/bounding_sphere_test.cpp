#include "math/bounding_sphere.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace bounding_sphere_test {

namespace {

using Qel::Geometry::BoundingSphere;
using Vec3 = BoundingSphere::Vector3;

struct SphereCase {
  std::vector<Vec3> points;
  Vec3 center;
  float radius;
};

// From tests/math/bounding_sphere_reference.py.
const SphereCase sphere_cases[] = {
    {{{1, 0, 0}, {-1, 0, 0}}, {0, 0, 0}, 1},
    // One point: the farthest from it stays the origin, so the sphere passes through both.
    {{{2, 4, 4}}, {1, 2, 2}, 3},
    {{{0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, 0},
    {{{1, 2, 3}, {-2, 0.5, 1}, {0.25, -3, 2}, {4, 1, -1}, {-1, -1, -4}, {0.5, 3.5, 0}}, {0.688569188, 0.138819292, -0.198812425}, 4.31244707},
    // Points on the sphere of the first two do not grow it.
    {{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {0, 0, 0}, 1},
    // Of points equally far, the first is taken.
    {{{1, 0, 0}, {0, 1, 0}}, {0.5, 0.5, 0}, 0.707106769},
    {{{-1, 0, 0}, {1, 0, 0}, {0, 3, 0}}, {-0.309017003, 1.30901706, 0}, 1.85122955},
};

TEST(BoundingSphere, FromPointsMatchesTheReference) {
  for (const SphereCase &c : sphere_cases) {
    SCOPED_TRACE(c.points.size());
    const BoundingSphere s = BoundingSphere::from_points(c.points);
    EXPECT_FALSE(s.is_empty());
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(s.get_center()[i], c.center[i]) << "component " << i;
    EXPECT_FLOAT_EQ(s.get_radius(), c.radius);
  }
}

TEST(BoundingSphere, NoPointsGiveAnEmptySphere) {
  const BoundingSphere s = BoundingSphere::from_points({});
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(s.get_center(), Vec3());
  EXPECT_EQ(s.get_radius(), 0);
}

TEST(BoundingSphere, EnclosesEveryPoint) {
  for (const SphereCase &c : sphere_cases) {
    const BoundingSphere s = BoundingSphere::from_points(c.points);
    for (const Vec3 &p : c.points)
      EXPECT_LE(Qel::LinAl::length(p - s.get_center()), s.get_radius() * 1.000001f);
  }
}

}  // namespace

}  // namespace bounding_sphere_test
}  // namespace
