// The occlusion-culled scene: what it draws at once, what after a query, and what not at
// all, read from the members' log, the pixels and a trace of the GL calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "gl/core/depth_test.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/except.h"
#include "gl/render/occluded_scene.h"
#include "tests/gl/render/scene_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace occluded_scene_test {

namespace GL = Qel::GL;
using QelTest::Log;
using QelTest::Pixel;

namespace {

// Positions through the renderer's and the camera's matrices, in one colour. (Neither the
// colour nor the matrices are uniforms of the default block: only one store's values of
// that block reach a draw.)
std::unique_ptr<GL::Program> ball_program(const char *color) {
  return QelTest::program_from(std::string("import qel_interface;\n"
                                           "#pragma QEL stage(vertex)\n"
                                           "void main() { gl_Position = clip_eye_matrix*eye_world_matrix*world_obj_matrix*vertex; }\n"
                                           "#pragma QEL stage(fragment)\n"
                                           "layout(location=0) out vec4 frag_color;\n"
                                           "void main() { frag_color = vec4(") +
                               color + "); }\n");
}

const Pixel background = {0, 0, 0, 255};
const Pixel wall_color = {0, 0, 255, 255};
const Pixel ball_color = {255, 0, 0, 255};

// A probe that also draws its sphere, as the proxy mesh scaled to the radius, in a colour.
class Ball: public QelTest::Probe {
public:
  GL::Mesh *mesh = nullptr;
  const GL::Program *program = nullptr;
  const GL::DepthTest *depth_test = nullptr;

  void render(GL::Renderer &renderer, GL::Tag tag) const override {
    Probe::render(renderer, tag);
    if (!mesh)
      return;
    const float r = sphere->get_radius();
    renderer.push_state();
    renderer.set_matrix(GL::Matrix(*matrix).scale({r, r, r}));
    renderer.set_shader_program(program);
    renderer.set_depth_test(depth_test);
    mesh->draw(renderer);
    renderer.pop_state();
  }
};

// A 64 x 64 view of a wall (large on screen, so drawn at once) with a ball hidden behind
// it and another one beside it. Not a view's height at distance 1 is 2 tan(22.5 degrees)
// = 0.828, so the threshold of a quarter of it is 0.207: the wall of radius 0.6 at 3
// looks 1.2 / 3 = 0.4 high, the balls of radius 0.3 at 6 look 0.1 high.
class Occluded: public QelTest::SceneTest {
protected:
  Occluded(): SceneTest(0), balls(4) { }

  void SetUp() override {
    SceneTest::SetUp();
    camera.set_aspect_ratio(1);
    wall_program = ball_program("0.0, 0.0, 1.0, 1.0");
    red_program = ball_program("1.0, 0.0, 0.0, 1.0");
    scene = std::make_unique<GL::OccludedScene>();
    const char *names[] = {"wall", "hidden", "beside", "empty"};
    for (unsigned i = 0; i < balls.size(); ++i) {
      Ball &ball = balls[i];
      ball.name = names[i];
      ball.log = &log;
      ball.mesh = &resources.get<GL::Mesh>("_occluder.mesh");
      ball.program = i ? red_program.get() : wall_program.get();
      ball.depth_test = &depth_less;
    }
    place(wall(), {0, 0, -3}, 0.6f);
    place(hidden(), {0, 0, -6}, 0.3f);
    place(beside(), {1.8f, 0, -6}, 0.3f);
    // Draws nothing: whatever shows where it is came from its proxy.
    place(empty(), {-1.8f, 0, -6}, 0.3f);
    empty().mesh = nullptr;
    renderer.set_framebuffer(&target.framebuffer);
    clear();
  }

  void clear() {
    const GL::ClearValue values[] = {GL::ClearValue(GL::Color(0, 0, 0, 1)), GL::ClearValue(1.0f, 0)};
    renderer.clear(values);
  }

  Ball &wall() { return balls[0]; }
  Ball &hidden() { return balls[1]; }
  Ball &beside() { return balls[2]; }
  Ball &empty() { return balls[3]; }

  static void place(Ball &ball, const GL::Camera::Vector3 &at, float radius) {
    ball.matrix = GL::Matrix::translation(at);
    ball.sphere = Qel::Geometry::BoundingSphere({0, 0, 0}, radius);
  }

  void add_all() {
    for (Ball &ball : balls)
      scene->add(ball);
  }

  // The pixel where the camera sees the point.
  Pixel pixel_at(const GL::Camera::Vector3 &point) {
    const GL::Camera::Vector3 ndc = camera.project(point);
    const int x = static_cast<int>((ndc.x + 1) * 32), y = static_cast<int>((ndc.y + 1) * 32);
    return target.read_color()[static_cast<std::size_t>(y * 64 + x)];
  }

  std::vector<Ball> balls;
  std::unique_ptr<GL::Program> wall_program, red_program;
  const GL::DepthTest depth_less{GL::LESS, true};
  QelTest::Target target{64, 64, true};
  std::unique_ptr<GL::OccludedScene> scene;
};

TEST_F(Occluded, AMemberBehindTheWallIsNotDrawnAndOneWhoseProxyShowsIs) {
  add_all();
  const Log drawn = render(*scene, &camera);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], "wall");
  // Their order among themselves is the partition's.
  EXPECT_EQ((Log{drawn[1], drawn[2]} == Log{"beside", "empty"} || Log{drawn[1], drawn[2]} == Log{"empty", "beside"}),
            true) << drawn[1] << ", " << drawn[2];
  EXPECT_EQ(pixel_at({0, 0, -3}), wall_color);
  EXPECT_EQ(pixel_at({1.8f, 0, -6}), ball_color);
  // The proxies write neither colour nor depth.
  EXPECT_EQ(pixel_at({-1.8f, 0, -6}), background);
  EXPECT_EQ(target.read_depth(static_cast<int>((camera.project(GL::Camera::Vector3{-1.8f, 0, -6}).x + 1) * 32), 32),
            1.0f);
}

TEST_F(Occluded, WithoutACameraEveryMemberIsDrawnInAddressOrder) {
  place(hidden(), {0, 0, 50}, 0.3f);
  add_all();
  EXPECT_EQ(render(*scene, nullptr), (Log{"wall", "hidden", "beside", "empty"}));
}

// The view's height is 0, so every member with a sphere looks large.
TEST_F(Occluded, WithAnOrthographicCameraEveryMemberInViewIsDrawnAtOnce) {
  camera.set_orthographic(8, 8);
  place(empty(), {0, 0, -50}, 0.3f);  // past the far plane
  add_all();
  EXPECT_EQ(render(*scene, &camera), (Log{"wall", "hidden", "beside"}));
}

// Without a matrix, without a sphere or with an empty one, a member cannot be sized and
// is drawn at once, as is one whose sphere's centre is behind the camera (sized at the
// near plane: 1 / 0.1 = 10 high).
TEST_F(Occluded, MembersThatCannotBeSizedOrReachTheCameraAreDrawnAtOnce) {
  hidden().matrix.reset();
  beside().sphere = Qel::Geometry::BoundingSphere();
  empty().sphere.reset();
  place(wall(), {0, 0, 0.05f}, 0.5f);
  add_all();
  for (Ball &ball : balls)
    ball.mesh = nullptr;
  EXPECT_EQ(render(*scene, &camera), (Log{"wall", "hidden", "beside", "empty"}));
}

TEST_F(Occluded, AfterRemovalsTheRemainingMembersAreSetUpDrawnAndFinishedOnceEach) {
  add_all();
  render(*scene, &camera);
  scene->remove(wall());
  scene->remove(empty());
  scene->remove(empty());
  clear();
  log.clear();
  scene->setup_frame(renderer);
  EXPECT_EQ(log, (Log{"setup hidden", "setup beside"}));
  Log drawn = render(*scene, &camera);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (Log{"beside", "hidden"}));
  log.clear();
  scene->finish_frame();
  EXPECT_EQ(log, (Log{"finish hidden", "finish beside"}));
  scene->add(wall());
  scene->add(empty());
  EXPECT_EQ(render(*scene, &camera)[0], "wall");
}

// Each triangle's corners, seen from outside, turn counter-clockwise: their normal points
// away from the centre.
TEST_F(Occluded, TheProxyIsAnIcosahedronOnTheUnitSphereWoundCounterClockwise) {
  const GL::Mesh &mesh = resources.get<GL::Mesh>("_occluder.mesh");
  ASSERT_EQ(mesh.get_n_vertices(), 12u);
  ASSERT_EQ(mesh.get_batches().size(), 1u);
  const GL::Batch &batch = mesh.get_batches()[0];
  EXPECT_EQ(batch.get_type(), GL::TRIANGLES);
  ASSERT_EQ(batch.size(), 60u);
  EXPECT_EQ(mesh.get_winding(), GL::COUNTERCLOCKWISE);
  const GL::VertexArray &vertices = mesh.get_vertices();
  const auto position = [&](unsigned i) {
    const float *v = static_cast<const float *>(vertices.get_data_pointer()) + i * vertices.get_stride() / 4;
    return GL::Camera::Vector3{v[0], v[1], v[2]};
  };
  for (unsigned i = 0; i < 12; ++i)
    EXPECT_NEAR(position(i).x * position(i).x + position(i).y * position(i).y + position(i).z * position(i).z, 1.0f,
                1e-6f) << i;
  for (unsigned t = 0; t < 20; ++t) {
    const auto a = position(batch.get_index(3 * t)), b = position(batch.get_index(3 * t + 1)),
               c = position(batch.get_index(3 * t + 2));
    const GL::Camera::Vector3 u = b - a, v = c - a, centre = a + b + c;
    const float outward = (u.y * v.z - u.z * v.y) * centre.x + (u.z * v.x - u.x * v.z) * centre.y +
                          (u.x * v.y - u.y * v.x) * centre.z;
    EXPECT_GT(outward, 0) << "triangle " << t;
  }
}

TEST_F(Occluded, TheProxyProgramBuildsWithEveryFeature) {
  const GL::Module &module = resources.get<GL::Module>("occluder.glsl");
  for (int cutoff : {0, 1})
    for (int instancing : {0, 1})
      EXPECT_TRUE(GL::Program(module, {{"use_alpha_cutoff", cutoff}, {"use_instancing", instancing}}).is_linked())
          << cutoff << instancing;
}

TEST(OccludedSceneMade, NeedsTheGlobalResources) {
  QelTest::gl_device();
  try {
    GL::OccludedScene scene;
    ADD_FAILURE() << "made without resources";
  } catch (const GL::invalid_operation &e) {
    EXPECT_STREQ(e.what(), "no global resources");
  }
}

// Traced in a run of its own: one frame of the wall scene.
class OccludedTraced: public Occluded {
protected:
  void SetUp() override {
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in OccludedCalls under apitrace";
    Occluded::SetUp();
  }
  void TearDown() override {
    if (QelTest::is_rerun())
      Occluded::TearDown();
  }
};

TEST_F(OccludedTraced, Perspective) {
  add_all();
  QelTest::mark_trace("frame");
  render(*scene, &camera);
  QelTest::mark_trace("done");
}

TEST_F(OccludedTraced, Orthographic) {
  camera.set_orthographic(8, 8);
  add_all();
  QelTest::mark_trace("frame");
  render(*scene, &camera);
  QelTest::mark_trace("done");
}

// The wall, three proxies in a query each, then the ball beside (the one that draws
// something of the two whose proxies showed).
TEST(OccludedCalls, SmallMembersAreQueriedAndOnlyThoseSeenAreDrawn) {
  const auto calls = QelTest::calls_after(QelTest::trace_tests("OccludedTraced.Perspective", QelTest::gl_paths[0]),
                                          "frame");
  EXPECT_EQ(QelTest::count_calls(calls, "glBeginQuery("), 3);
  EXPECT_EQ(QelTest::count_calls(calls, "glEndQuery("), 3);
  EXPECT_EQ(QelTest::count_calls(calls, "glDrawElements("), 5);
}

TEST(OccludedCalls, AnOrthographicViewQueriesNothing) {
  const auto calls = QelTest::calls_after(QelTest::trace_tests("OccludedTraced.Orthographic", QelTest::gl_paths[0]),
                                          "frame");
  EXPECT_EQ(QelTest::count_calls(calls, "glBeginQuery("), 0);
  EXPECT_EQ(QelTest::count_calls(calls, "glDrawElements("), 3);
}

}  // namespace

}  // namespace occluded_scene_test
}  // namespace
