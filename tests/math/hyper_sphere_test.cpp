/*
 * Tests the float 3-D HyperSphere along with BoundingBox and Ray. It covers radius and box
 * argument checks, containment including surface points, the bounding box, cloning through the
 * Shape base, and ray intersections from a table of origins, limits and output room. It also
 * checks one oblique ray and classifies boxes against the sphere. Every case uses a unit sphere at
 * the origin, except one 2-D containment check.
 */
#include "math/hyper_sphere.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {
namespace hyper_sphere_test {

namespace {

using Vec3 = Qel::LinAl::Vector<float, 3>;
using Sphere = Qel::Geometry::HyperSphere<float, 3>;
using Ray = Qel::Geometry::Ray<float, 3>;
using Hit = Qel::Geometry::RayHit<float, 3>;
using Box = Qel::Geometry::BoundingBox<float, 3>;

TEST(HyperSphere, RadiusMustBePositive) {
  // Both zero and negative radii must throw invalid_argument, with the message compared exactly as
  // thrown.
  for (float radius : {0.0f, -1.0f}) {
    try {
      Sphere s(radius);
      FAIL() << radius;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "HyperSphere::HyperShpere");
    }
  }
  EXPECT_EQ(Sphere(0.5f).get_radius(), 0.5f);
}

TEST(HyperSphere, ContainsPointsOnItsSurface) {
  const Sphere s(1);
  EXPECT_TRUE(s.contains(Vec3(1, 0, 0)));
  EXPECT_FALSE(s.contains(Vec3(1, 0.001f, 0)));
  EXPECT_TRUE(s.contains(Vec3(0, 0, 0)));
  // Since 3² + 4² = 5², the point (3, 4) lies on the radius-5 circle and counts as contained.
  EXPECT_TRUE((Qel::Geometry::HyperSphere<double, 2>(5).contains(Qel::LinAl::Vector<double, 2>(3, 4))));
}

TEST(HyperSphere, BoundingBoxCloneAndHitCount) {
  const Sphere s(1);
  const Box box = s.bounding_box();
  EXPECT_EQ(box.get_minimum_point(), Vec3(-1, -1, -1));
  EXPECT_EQ(box.get_maximum_point(), Vec3(1, 1, 1));
  EXPECT_EQ(s.max_ray_hits(), 2u);
  const Qel::Geometry::Shape<float, 3> &shape = s;
  // clone() is called through the Shape base, and unique_ptr takes ownership of the copy.
  std::unique_ptr<Qel::Geometry::Shape<float, 3>> copy(shape.clone());
  EXPECT_EQ(dynamic_cast<Sphere &>(*copy).get_radius(), 1.0f);
}

TEST(BoundingBox, MinimumMustNotExceedMaximum) {
  try {
    // Minimum y 2 is above maximum y 1, so construction throws. A box whose minimum equals its
    // maximum is accepted.
    Box(Vec3(0, 2, 0), Vec3(1, 1, 1));
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "BoundingBox::BoundingBox");
  }
  EXPECT_NO_THROW(Box(Vec3(1, 1, 1), Vec3(1, 1, 1)));
}

TEST(Ray, DirectionIsNormalised) {
  // The direction (0, 0, 10) comes back as the unit vector, and the limit is kept.
  const Ray r(Vec3(1, 2, 3), Vec3(0, 0, 10), 4);
  EXPECT_EQ(r.get_origin(), Vec3(1, 2, 3));
  EXPECT_EQ(r.get_direction(), Vec3(0, 0, 1));
  EXPECT_EQ(r.get_limit(), 4.0f);
  static_assert(sizeof(Hit) == 32);
}

// size is the room in the output array, and want_count is the number of hits expected. In these
// cases a limit of 0 lets both crossings through.
struct RayCase {
  Vec3 origin;
  float limit;
  unsigned size;
  unsigned want_count;
  Hit want[2];
  const char *what;
};

const Vec3 plus_z(0, 0, 1);
// Along the z axis into a unit sphere: in at z = -1, out at z = 1.
const Hit hit_in = {Vec3(0, 0, -1), Vec3(0, 0, -1), 4, true};
const Hit hit_out = {Vec3(0, 0, 1), Vec3(0, 0, 1), 6, false};

// A hit exactly at the limit (4) is kept, and a limit of 5 drops the exit at 6. From the centre,
// the entry lies behind the origin, so only the exit at distance 1 remains.
const RayCase ray_cases[] = {
    {Vec3(0, 0, -5), 0, 2, 2, {hit_in, hit_out}, "through the sphere"},
    {Vec3(0, 0, -5), 5, 2, 1, {hit_in}, "limit 5 cuts the exit"},
    {Vec3(0, 0, -5), 4, 2, 1, {hit_in}, "limit exactly at the entry"},
    {Vec3(0, 0, -5), 0, 1, 1, {hit_in}, "room for one record"},
    {Vec3(0, 0, -5), 0, 0, 0, {}, "no room"},
    {Vec3(0, 0, 0), 0, 2, 1, {{Vec3(0, 0, 1), Vec3(0, 0, 1), 1, false}}, "from the centre"},
    {Vec3(0, 0, 5), 0, 2, 0, {}, "beyond and pointing away"},
    {Vec3(0, 2, -5), 0, 2, 0, {}, "the line misses"},
};

TEST(HyperSphere, RayIntersections) {
  const Sphere s(1);
  for (const auto &c : ray_cases) {
    // Three zeroed records, one more than the largest expected count, so the slot after the last
    // hit can be checked as untouched.
    Hit hits[3] = {};
    const Ray ray(c.origin, plus_z, c.limit);
    ASSERT_EQ(s.intersect_ray(ray, hits, c.size), c.want_count) << c.what;
    // Passing nullptr still returns the same count, with nothing written.
    EXPECT_EQ(s.intersect_ray(ray, nullptr, c.size), c.want_count) << c.what;
    for (unsigned i = 0; i < c.want_count; ++i) {
      EXPECT_EQ(hits[i].position, c.want[i].position) << c.what << " hit " << i;
      EXPECT_EQ(hits[i].normal, c.want[i].normal) << c.what << " hit " << i;
      EXPECT_EQ(hits[i].distance, c.want[i].distance) << c.what << " hit " << i;
      EXPECT_EQ(hits[i].entering, c.want[i].entering) << c.what << " hit " << i;
    }
    // Nothing is written beyond the records counted.
    EXPECT_EQ(hits[c.want_count].distance, 0.0f) << c.what;
  }
}

TEST(HyperSphere, ObliqueRayHitsAtTheRightDistance) {
  // From (0, 0.6, -5) along +z the line passes 0.6 from the centre: it crosses
  // the unit sphere at z = -0.8 and z = 0.8, distances 4.2 and 5.8.
  const Sphere s(1);
  Hit hits[2];
  // No limit is passed here, so the constructor's default limit applies.
  ASSERT_EQ(s.intersect_ray(Ray(Vec3(0, 0.6f, -5), plus_z), hits, 2), 2u);
  EXPECT_NEAR(hits[0].distance, 4.2f, 1e-5f);
  EXPECT_NEAR(hits[1].distance, 5.8f, 1e-5f);
  EXPECT_NEAR(hits[0].normal.y, 0.6f, 1e-5f);
  // The entry normal equals the entry point (0, 0.6, -0.8), as expected on a unit sphere.
  EXPECT_NEAR(hits[0].normal.z, -0.8f, 1e-5f);
}

struct BoxCase {
  Vec3 min, max;
  Qel::Geometry::Coverage want;
};

const BoxCase box_cases[] = {
    {Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f), Qel::Geometry::FULLY_COVERED},
    {Vec3(0.9f, -0.1f, -0.1f), Vec3(2, 0.1f, 0.1f), Qel::Geometry::PARTIALLY_COVERED},
    {Vec3(2, 2, 2), Vec3(3, 3, 3), Qel::Geometry::NOT_COVERED},
    // Straddles every axis: the centre itself is in the box.
    {Vec3(-5, -5, -5), Vec3(5, 5, 5), Qel::Geometry::PARTIALLY_COVERED},
    // Its nearest corner (0.5, 0.5, 0.5) is inside, the rest is not.
    {Vec3(0.5f, 0.5f, 0.5f), Vec3(3, 3, 3), Qel::Geometry::PARTIALLY_COVERED},
    // Off a corner of the sphere: the box's corners are all outside.
    {Vec3(0.7f, 0.7f, 0.7f), Vec3(3, 3, 3), Qel::Geometry::NOT_COVERED},
};

TEST(HyperSphere, ClassifiesBoxes) {
  const Sphere s(1);
  for (const auto &c : box_cases)
    EXPECT_EQ(s.classify_box(Box(c.min, c.max)), c.want)
        << c.min.x << "," << c.min.y << "," << c.min.z << " to " << c.max.x << "," << c.max.y << ","
        << c.max.z;
  // Fixes the numeric values of the coverage constants.
  EXPECT_EQ(int(Qel::Geometry::FULLY_COVERED), 3);
  EXPECT_EQ(int(Qel::Geometry::PARTIALLY_COVERED), 2);
  EXPECT_EQ(int(Qel::Geometry::NOT_COVERED), 0);
}

}  // namespace

}  // namespace hyper_sphere_test
}  // namespace
