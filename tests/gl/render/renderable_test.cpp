// The drawable and placement interfaces and the bounding sphere they report.
#include <gtest/gtest.h>
#include "gl/render/placed_renderable.h"
#include "math/bounding_sphere.h"

namespace {
namespace renderable_test {

namespace GL = Qel::GL;
using Qel::Geometry::BoundingSphere;

namespace {

// Overrides only render, so the matrix and sphere queries keep the Renderable defaults that the
// first test checks.
struct Drawing: GL::Renderable {
  void render(GL::Renderer &, GL::Tag) const override { }
};

// Gets its matrix from PlacedRenderable, so render is all it needs to be concrete.
struct PlacedDrawing: GL::PlacedRenderable {
  void render(GL::Renderer &, GL::Tag) const override { }
};

TEST(Renderable, ADrawingThatOnlyRendersHasNoPlacementAndNoSphere) {
  const Drawing drawing;
  EXPECT_EQ(drawing.get_matrix(), nullptr);
  EXPECT_EQ(drawing.get_bounding_sphere(), nullptr);
}

TEST(Renderable, APlacedDrawingReportsTheMatrixItWasSetTo) {
  PlacedDrawing placed;
  const GL::Renderable &drawn = placed;
  GL::Placeable &placeable = placed;
  // A new placed drawing starts at the default-constructed matrix.
  ASSERT_NE(drawn.get_matrix(), nullptr);
  EXPECT_EQ(*drawn.get_matrix(), GL::Matrix());

  // Translation and then scaling give a matrix unlike the default one, so the checks below can't
  // pass on the initial value.
  const GL::Matrix moved = GL::Matrix::translation({1, 2, 3}).scale({2, 2, 2});
  placeable.set_matrix(moved);
  EXPECT_EQ(placed.get_matrix(), moved);
  // Both interfaces must reach the same stored matrix, not separate copies.
  EXPECT_EQ(drawn.get_matrix(), &placeable.get_matrix());
  EXPECT_EQ(*drawn.get_matrix(), moved);
}

TEST(BoundingSphere, IsEmptyUntilGivenACentreAndRadius) {
  const BoundingSphere none;
  EXPECT_TRUE(none.is_empty());
  const BoundingSphere sphere({1, 2, 3}, 4);
  EXPECT_FALSE(sphere.is_empty());
  EXPECT_EQ(sphere.get_center(), (BoundingSphere::Vector3{1, 2, 3}));
  EXPECT_EQ(sphere.get_radius(), 4.0f);
}

}  // namespace

}  // namespace renderable_test
}  // namespace
