// The camera's matrices, uniforms, culling and loader.
#include "datafile/parser.h"
#include "gl/core/data_type.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "io/memory.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {
namespace camera_test {

using namespace Qel::GL;
using QelTest::expect_exception;
using Vector3 = Camera::Vector3;
using Vector4 = Camera::Vector4;
using Angle = Camera::Angle;

namespace {

// Expected matrices from numpy, by tests/gl/render/camera_reference.py; column by column.
const float default_projection[16] = {1.81066006, 0, 0, 0, 0, 2.41421349, 0, 0, 0, 0, -1.01010101, -1, 0, 0, -0.101010103, 0};
const float default_projection_inverse[16] = {0.552284783, 0, 0, 0, 0, 0.414213575, 0, 0, 0, 0, -1.09912079e-16, -9.89999985,
                                              0, 0, -1, 9.99999985};
const float axis_shifted_projection[16] = {1.81066006, 0, 0, 0, 0, 2.41421349, 0, 0, 0, 1, -1.01010101, -1, 0, 0, -0.101010103, 0};

struct PlacementCase {
  Vector3 position, look, up;
  float world_eye[16];
  float eye_world[16];
};

const PlacementCase placement_cases[] = {
    {{-6.30999994, -15.8290005, 7.125}, {-0.842999995, -0.229000002, -0.0719999969}, {-0.428000003, 0.579999983, 0.402999997},
     {-0.0725997758, 0.532417951, -0.843362554, 0, -0.264073979, 0.805153975, 0.531029199, 0, 0.961766191, 0.261262706, 0.0821437286, 0, -6.30999994, -15.8290005, 7.125, 1},
     {-0.0725997758, -0.264073979, 0.961766191, 0, 0.532417951, 0.805153975, 0.261262706, 0, -0.843362554, 0.531029199, 0.0821437286, 0, 13.9784976, 7.29489282, 9.61899804, 1}},
    {{10.6079998, 13.382, -0.583000004}, {-0.949999988, -0.901000023, 0.842999995}, {0.284000009, 0.578999996, 0.382999986},
     {-0.778758753, 0.563858421, -0.274951787, 0, 0.146158111, 0.589316098, 0.794571799, 0, 0.610059515, 0.578593309, -0.541347552, 0, 10.6079998, 13.382, -0.583000004, 1},
     {-0.778758753, 0.146158111, 0.610059515, 0, 0.563858421, 0.589316098, 0.578593309, 0, -0.274951787, 0.794571799, -0.541347552, 0, 0.555222424, -8.97343786, -14.5298525, 1}},
    {{15.2539997, -8.88700008, 5.26999998}, {-0.975000024, 0.623000026, -0.609000027}, {0.307999998, -0.643999994, 0.505999982},
     {-0.143022726, 0.568273536, 0.810314561, 0, -0.650772441, -0.67085073, 0.355604455, 0, 0.745680716, -0.476470866, 0.465763657, 0, 15.2539997, -8.88700008, 5.26999998, 1},
     {-0.143022726, -0.650772441, 0.745680716, 0, 0.568273536, -0.67085073, -0.476470866, 0, 0.810314561, 0.355604455, 0.465763657, 0, 2.96155787, 2.09099665, -18.0635845, 1}},
    {{-6.99399996, -7.79899979, -11.3030005}, {0.763000011, 0.632000029, -0.197999999}, {0.957000017, -0.0260000005, -0.158999994},
     {-0.165784649, -0.106984119, -0.9803417, 0, 0.634198049, -0.772831137, -0.0229100143, 0, -0.755187583, -0.625528922, 0.195972658, 0, -6.99399996, -7.79899979, -11.3030005, 1},
     {-0.165784649, 0.634198049, -0.755187583, 0, -0.106984119, -0.772831137, -0.625528922, 0, -0.9803417, -0.0229100143, 0.195972658, 0, -13.0746696, -1.85068065, -7.9452028, 1}},
    {{-14.4169998, -9.87699986, -1.26800001}, {0.74000001, -0.995999992, -0.282000005}, {0.294999987, -0.819999993, -0.651000023},
     {0.635552913, 0.607205986, -0.476836854, 0, -0.507807301, -0.13645547, -0.85059488, 0, -0.5815533, 0.78273929, 0.221618961, 0, -14.4169998, -9.87699986, -1.26800001, 1},
     {0.635552913, -0.507807301, -0.5815533, 0, 0.607205986, -0.13645547, 0.78273929, 0, -0.476836854, -0.85059488, 0.221618961, 0, 14.5555105, -9.74738273, -0.372125121, 1}},
    {{9.8739996, 13.2180004, 6.29799986}, {-0.404000014, -0.759000003, 0.209000006}, {-0.115999997, 0.63499999, 0.897000015},
     {-0.859973102, 0.357444587, -0.364252153, 0, -0.228015009, 0.369428036, 0.900850754, 0, 0.456569184, 0.857762376, -0.236195443, 0, 9.8739996, 13.2180004, 6.29799986, 1},
     {-0.859973102, -0.228015009, 0.456569184, 0, 0.357444587, 0.369428036, 0.857762376, 0, -0.364252153, 0.900850754, -0.236195443, 0, 6.06073136, -8.30523774, -14.3585085, 1}},
};

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares all 16 elements in storage order to within 1e-5, naming the element so a failing column
// can be found.
void expect_matrix(const float *got, const float *want, const std::string &what) {
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-5) << what << ", element " << i;
}

// The camera's published value of a matrix uniform.
void expect_uniform(const Camera &camera, const char *name, const float *want) {
  // ASSERT_NE ends only this helper, so the caller's later checks still run.
  const ProgramData::TaggedUniform *u = camera.get_shader_data().find_uniform(name);
  ASSERT_NE(u, nullptr) << name;
  // Each camera matrix must be published as a single mat4, not an array.
  EXPECT_EQ(u->type, FLOAT_MAT4) << name;
  EXPECT_EQ(u->array_size, 1u) << name;
  expect_matrix(static_cast<const float *>(camera.get_shader_data().get_data(*u)), want, name);
}

// True when no element is NaN or infinite; used where degenerate input must not spoil the
// matrices.
bool finite(const Matrix &m) {
  for (unsigned i = 0; i < 16; ++i)
    if (!std::isfinite(m[i]))
      return false;
  return true;
}

// Feeds text to Camera::Loader through an in-memory stream, as if read from a file named
// view.camera; the camera is changed in place and returned.
Camera *load(Camera &camera, const std::string &text) {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "view.camera");
  Camera::Loader loader(camera);
  loader.load(parser);
  return &camera;
}

// Renderable whose matrix and sphere can each be absent, so culling can be tried with either
// missing; the getters give null for an unset optional and render draws nothing.
class Thing : public Renderable {
public:
  std::optional<Matrix> matrix;
  std::optional<Qel::Geometry::BoundingSphere> sphere;

  const Matrix *get_matrix() const override { return matrix ? &*matrix : nullptr; }
  const Qel::Geometry::BoundingSphere *get_bounding_sphere() const override { return sphere ? &*sphere : nullptr; }
  void render(Renderer &, Tag) const override {}
};

// The sphere is in the thing's own space, so the matrix moves it and, as the culling test shows,
// scales its radius.
Thing thing(const Matrix &m, const Vector3 &center, float radius) {
  Thing t;
  t.matrix = m;
  t.sphere = Qel::Geometry::BoundingSphere(center, radius);
  return t;
}

}  // namespace

// A new camera has identity placement and publishes exactly four uniforms: the two placement
// matrices and the two projection ones.
TEST(Camera, NewCameraPublishesTheDefaultMatrices) {
  Camera camera;
  expect_uniform(camera, "world_eye_matrix", identity);
  expect_uniform(camera, "eye_world_matrix", identity);
  expect_uniform(camera, "clip_eye_matrix", default_projection);
  expect_uniform(camera, "eye_clip_matrix", default_projection_inverse);
  EXPECT_EQ(camera.get_shader_data().get_uniform_tags().size(), 4u);
  EXPECT_FLOAT_EQ(camera.get_field_of_view().radians(), 0.7853981852531433f);
  EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 1.3333333730697632f);
}

// Each placement is reached by a look direction and by a point three units along it; both must
// agree, so look_at uses only the direction to the point. Column 2 of each world_eye is the
// negated unit look and column 3 the position.
TEST(Camera, PlacementsMatchNumpy) {
  for (const PlacementCase &c : placement_cases) {
    for (bool by_point : {false, true}) {
      Camera camera;
      camera.set_position(c.position);
      if (by_point)
        camera.look_at(c.position + c.look * 3.0f);
      else
        camera.set_look_direction(c.look);
      // Up is set after the look and is not perpendicular to it, so the look column stays exact
      // and the expected up column differs from the given up.
      camera.set_up_direction(c.up);
      const std::string what = by_point ? "look_at" : "set_look_direction";
      expect_uniform(camera, "world_eye_matrix", c.world_eye);
      expect_uniform(camera, "eye_world_matrix", c.eye_world);
      // The object matrix equals world_eye and the view matrix eye_world; the projection must not
      // change with placement.
      expect_matrix(camera.get_object_matrix().data(), c.world_eye, what);
      expect_matrix(camera.get_view_matrix().data(), c.eye_world, what);
      expect_uniform(camera, "clip_eye_matrix", default_projection);
    }
  }
}

// A zero width keeps the previous aspect of 4/3 and sets the field of view to zero; 8 by 2 then
// gives 8 / 2 = 4.
TEST(Camera, OrthographicWidthZeroKeepsTheAspect) {
  Camera camera;
  camera.set_orthographic(0, 2);
  EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 4.0f / 3.0f);
  EXPECT_EQ(camera.get_field_of_view().radians(), 0.0f);
  camera.set_orthographic(8, 2);
  EXPECT_EQ(camera.get_aspect_ratio(), 4.0f);
}

// A failed set_depth_clip throws from the matrix builder before anything is stored: near 0.1, far
// 10, the projection and its uniform keep their values, and the same holds in orthographic mode.
TEST(Camera, DegenerateProjectionKeepsTheCameraAsItWas) {
  Camera camera;
  expect_exception<std::invalid_argument>([&] { camera.set_depth_clip(1, 1); }, "Matrix::frustum");
  EXPECT_FLOAT_EQ(camera.get_near_clip(), 0.1f);
  EXPECT_EQ(camera.get_far_clip(), 10.0f);
  expect_matrix(camera.get_projection_matrix().data(), default_projection, "projection");
  expect_uniform(camera, "clip_eye_matrix", default_projection);

  camera.set_orthographic(4, 2);
  const Matrix ortho = camera.get_projection_matrix();
  expect_exception<std::invalid_argument>([&] { camera.set_depth_clip(3, 3); }, "Matrix::ortho");
  EXPECT_EQ(camera.get_projection_matrix(), ortho);
  EXPECT_FLOAT_EQ(camera.get_near_clip(), 0.1f);
}

// Looking at the camera's own position gives a zero direction, as do the zero vectors; each call
// throws under its own name, and the placement and the default look (0, 0, -1) stay.
TEST(Camera, ZeroLookOrUpIsRefused) {
  Camera camera;
  camera.set_position(Vector3(1.0f, 2.0f, 3.0f));
  const Matrix before = camera.get_object_matrix();
  expect_exception<std::invalid_argument>([&] { camera.look_at(Vector3(1.0f, 2.0f, 3.0f)); }, "Camera::look_at");
  expect_exception<std::invalid_argument>([&] { camera.set_look_direction(Vector3()); }, "Camera::set_look_direction");
  expect_exception<std::invalid_argument>([&] { camera.set_up_direction(Vector3()); }, "Camera::set_up_direction");
  EXPECT_EQ(camera.get_object_matrix(), before);
  EXPECT_EQ(camera.get_look_direction(), Vector3(0.0f, 0.0f, -1.0f));
}

// The default look is (0, 0, -1), so an up of (0, 0, 1) is parallel to it and their cross product
// is zero; a zero scale leaves no usable axes either. Neither may put NaN or infinity into the
// matrices.
TEST(Camera, UpAlongLookAndZeroScaleStayFinite) {
  Camera camera;
  camera.set_up_direction(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(finite(camera.get_object_matrix()));
  EXPECT_TRUE(finite(camera.get_view_matrix()));
  camera.set_matrix(Matrix::scaling(Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(finite(camera.get_object_matrix()));
  EXPECT_TRUE(finite(camera.get_view_matrix()));
}

TEST(Camera, FrustumAxisShiftsTheViewButNotTheCulling) {
  Camera camera;
  // Spheres around the bottom edge of the view at depth 5, tan(22.5 deg) * 5 = 2.071 below
  // the axis: inside, straddling, just outside and well outside.
  const float edge = -2.0710678f;
  // With radius 1: offsets 0.5 and 0 overlap the edge, -0.9 still does since its distance to the
  // slanted plane is about 0.9 * cos(22.5 deg) = 0.83 < 1, and -3 is clear; -1.2 only has to
  // answer the same before and after.
  const float offsets[] = {0.5f, 0.0f, -0.9f, -1.2f, -3.0f};
  bool before[5];
  for (unsigned i = 0; i < 5; ++i)
    before[i] = camera.is_in_frustum(thing(Matrix(), Vector3(0.0f, edge + offsets[i], -5.0f), 1.0f));
  // Shifting the axis by (0, 1) changes only element 9 of the projection, from 0 to 1.
  camera.set_frustum_axis(0, 1);
  expect_matrix(camera.get_projection_matrix().data(), axis_shifted_projection, "shifted");
  // The bottom edge of the shifted view lies on the axis: the point (0, 0, -5) projects to
  // y = -1.
  EXPECT_NEAR(camera.project(Vector3(0.0f, 0.0f, -5.0f)).y, -1.0f, 1e-6);
  // Culling must answer identically after the shift, so is_in_frustum keeps testing the unshifted
  // planes.
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_EQ(camera.is_in_frustum(thing(Matrix(), Vector3(0.0f, edge + offsets[i], -5.0f), 1.0f)), before[i])
        << offsets[i];
  // Pins both ends so the before-and-after comparison cannot pass with every answer the same.
  EXPECT_TRUE(before[0] && before[1] && before[2]);
  EXPECT_FALSE(before[4]);
}

// The matrix has translation, rotation and unequal scale; set_matrix must keep position and
// rotation but drop the scale, leaving unit look and up and orthonormal columns.
TEST(Camera, ScaledMatrixGivesUnitDirections) {
  Camera camera;
  Matrix m = Matrix::translation(Vector3(1.0f, 2.0f, 3.0f));
  m.rotate(Angle::of_radians(0.7f), Vector3(1.0f, 2.0f, 0.5f));
  m.scale(Vector3(2.0f, 3.0f, 0.5f));
  camera.set_matrix(m);
  EXPECT_NEAR(Qel::LinAl::length(camera.get_look_direction()), 1.0f, 1e-6);
  EXPECT_NEAR(Qel::LinAl::length(camera.get_up_direction()), 1.0f, 1e-6);
  EXPECT_EQ(camera.get_position(), Vector3(1.0f, 2.0f, 3.0f));
  const Matrix &c = camera.get_object_matrix();
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j) {
      // Dot product of columns i and j of the upper 3x3: 1 on the diagonal and 0 elsewhere means
      // orthonormal.
      const float d = c(0, i) * c(0, j) + c(1, i) * c(1, j) + c(2, i) * c(2, j);
      EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-6) << i << " " << j;
    }
  // The rotation part of the given matrix, unscaled, is the camera's.
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NEAR(c(i, 2), m(i, 2) / 0.5f, 1e-5);
}

// Points in front of the camera must survive project then unproject to within 1e-4; the first is
// the look_at target itself.
TEST(Camera, ProjectThenUnprojectReturnsThePoint) {
  Camera camera;
  camera.set_position(Vector3(3.0f, -1.0f, 2.0f));
  camera.look_at(Vector3(0.0f, 0.5f, -4.0f));
  camera.set_up_direction(Vector3(0.2f, 1.0f, 0.0f));
  const Vector3 points[] = {{0.0f, 0.5f, -4.0f}, {1.0f, 1.0f, -2.0f}, {-0.5f, 0.0f, -1.0f}};
  for (const Vector3 &p : points) {
    const Vector3 ndc = camera.project(p);
    const Vector3 back = camera.unproject(ndc);
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_NEAR(back[i], p[i], 1e-4) << i;
  }
  // The middle of the view at depth 0 is the middle of the near plane.
  const Vector3 near_centre = camera.unproject(Vector3(0.0f, 0.0f, 0.0f));
  // The default near clip of 0.1, taken along the unit look from the position.
  const Vector3 want = camera.get_position() + camera.get_look_direction() * 0.1f;
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NEAR(near_centre[i], want[i], 1e-5) << i;
}

// A sphere counts as inside when any of it reaches into the frustum, touching included; a thing
// lacking matrix or sphere, or with an empty sphere, is never culled.
TEST(Camera, CullsBySphereAgainstThePlanes) {
  // Orthographic, 4 wide and 2 high, so that the left plane is x = -2 exactly.
  Camera camera;
  camera.set_orthographic(4, 2);
  // Both put the local sphere at (-3.5, 0, -5); at radius 1 it would be outside, but a scale of 2
  // along either axis makes the radius 2, reaching x = -1.5 past the plane at -2.
  const Matrix scale_x = Matrix::translation(Vector3(-3.5f, 0.0f, -5.0f)) * Matrix::scaling(Vector3(2.0f, 1.0f, 1.0f));
  const Matrix scale_y = Matrix::translation(Vector3(-3.5f, 0.0f, -5.0f)) * Matrix::scaling(Vector3(1.0f, 2.0f, 1.0f));
  Thing bare;
  Thing sphere_only;
  sphere_only.sphere = Qel::Geometry::BoundingSphere(Vector3(-100.0f, 0.0f, 0.0f), 1.0f);
  Thing matrix_only;
  matrix_only.matrix = Matrix::translation(Vector3(-100.0f, 0.0f, 0.0f));
  Thing empty_sphere = thing(Matrix::translation(Vector3(-100.0f, 0.0f, 0.0f)), Vector3(), 1.0f);
  // A default BoundingSphere is not culled even though the matrix puts the thing at x = -100.
  empty_sphere.sphere = Qel::Geometry::BoundingSphere();
  // Far plane at 10: a centre at z = -11.5 with radius 1 reaches only -10.5. Near plane at 0.1: a
  // centre at z = 1 with radius 0.5 reaches only 0.5, behind the camera.
  const struct {
    const char *what;
    Thing t;
    bool inside;
  } cases[] = {
      {"1.5 outside the left plane", thing(Matrix(), Vector3(-3.5f, 0.0f, -5.0f), 1.0f), false},
      {"touching the left plane from outside", thing(Matrix(), Vector3(-3.0f, 0.0f, -5.0f), 1.0f), true},
      {"crossing the left plane", thing(Matrix(), Vector3(-2.5f, 0.0f, -5.0f), 1.0f), true},
      {"x scale 2 doubles the radius", thing(scale_x, Vector3(), 1.0f), true},
      {"y scale 2 doubles it too", thing(scale_y, Vector3(), 1.0f), true},
      {"beyond the far plane", thing(Matrix(), Vector3(0.0f, 0.0f, -11.5f), 1.0f), false},
      {"behind the near plane", thing(Matrix(), Vector3(0.0f, 0.0f, 1.0f), 0.5f), false},
      {"no matrix, no sphere", bare, true},
      {"sphere without matrix", sphere_only, true},
      {"matrix without sphere", matrix_only, true},
      {"empty sphere", empty_sphere, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(camera.is_in_frustum(c.t), c.inside) << c.what;

  // The same through a perspective camera's left plane, with room for rounding.
  Camera perspective;
  // Slope of the left plane: tan(fov / 2) times the aspect, about 0.4142 * 4/3 = 0.5523, so at
  // depth 5 the plane is at x = -2.76.
  const float u = std::tan(0.7853981852531433f / 2) * (4.0f / 3.0f);
  // Unit normal pointing into the frustum: a centre 1.5 against it puts a radius-1 sphere fully
  // outside, 0.99 leaves 0.01 of overlap.
  const Vector3 normal = Vector3(1.0f, 0.0f, -u) / std::sqrt(u * u + 1);
  const Vector3 on_plane(-u * 5, 0.0f, -5.0f);
  EXPECT_FALSE(perspective.is_in_frustum(thing(Matrix(), on_plane - normal * 1.5f, 1.0f)));
  EXPECT_TRUE(perspective.is_in_frustum(thing(Matrix(), on_plane - normal * 0.99f, 1.0f)));
}

// Statements apply in file order, so look_at uses the position set just before it; field_of_view
// is read in degrees and stored in radians, 90 giving about 1.5708.
TEST(CameraLoader, AppliesStatementsInOrder) {
  Camera camera;
  load(camera, "position 0 0 5; look_at 0 0 0;");
  EXPECT_EQ(camera.get_look_direction(), Vector3(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(camera.get_position(), Vector3(0.0f, 0.0f, 5.0f));

  Camera wide;
  load(wide, "field_of_view 90; aspect_ratio 2; depth_clip 1 100;");
  EXPECT_EQ(wide.get_field_of_view().radians(), static_cast<float>(90 / 57.29577951308232));
  EXPECT_EQ(wide.get_aspect_ratio(), 2.0f);
  EXPECT_EQ(wide.get_near_clip(), 1.0f);
  EXPECT_EQ(wide.get_far_clip(), 100.0f);
}

// Looking straight down -y with the identity default up along +y leaves up parallel to the look;
// the later up_direction must settle this into finite matrices whose up column points to -z.
TEST(CameraLoader, LookAtBeforeUpDirectionEndsFinite) {
  Camera camera;
  load(camera, "position 0 5 0; look_at 0 0 0; up_direction 0 0 -1;");
  EXPECT_EQ(camera.get_look_direction(), Vector3(0.0f, -1.0f, 0.0f));
  EXPECT_TRUE(finite(camera.get_object_matrix()));
  EXPECT_TRUE(finite(camera.get_view_matrix()));
  EXPECT_TRUE(finite(camera.get_projection_matrix()));
  // Looking down with the top of the view towards -z.
  EXPECT_NEAR(camera.get_object_matrix()(2, 1), -1.0f, 1e-6);
}

// copy_parameters carries placement and projection, orthographic mode included; 6 by 3 gives
// aspect 2.
TEST(CameraLoader, CopiesParameters) {
  Camera source;
  load(source, "position 1 2 3; look_direction 0 -1 -1; orthographic 6 3; depth_clip 0.5 50;");
  Camera copy;
  copy.copy_parameters(source);
  EXPECT_EQ(copy.get_projection_matrix(), source.get_projection_matrix());
  EXPECT_EQ(copy.get_object_matrix(), source.get_object_matrix());
  EXPECT_EQ(copy.get_view_matrix(), source.get_view_matrix());
  EXPECT_EQ(copy.get_aspect_ratio(), 2.0f);
}

}  // namespace camera_test
}  // namespace
