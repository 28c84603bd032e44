// Textures and meshes handed to a resource manager: drawn as the placeholder or not at
// all until the loading thread and the manager's tick have loaded them, then exactly as
// their unmanaged twins; unloaded when idle and loaded again by the next draw. Objects
// follow their managed mesh.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "datafile/builtin_source.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace managed_draw_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;

namespace {

// A strip over all of clip space, -1..1 both ways, so a drawn quad covers every pixel of the
// target.
const char managed_quad_text[] =
    "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
    "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

// The unmanaged twin loads this file directly, and the managed collection gets its bytes through
// files.
const std::string managed_image_path = QelTest::source_dir() + "/tests/fixtures/images/rgb.png";
// Its size.
constexpr unsigned managed_image_width = 37;
// The sampling program divides gl_FragCoord by 37 x 23, so on a target of this size each pixel
// reads its own texel.
constexpr unsigned managed_image_height = 23;

// This is the tag draw_image binds the texture under, and the sampling program declares a
// sampler2D named tex.
const GL::Tag managed_tex_tag("tex");

}  // namespace

// A second collection, whose textures and meshes go to a manager that loads on use in
// the background and unloads what was not drawn for two frames.
class ManagedDraw: public QelTest::RendererTest {
protected:
  ManagedDraw() {
    // The PNG bytes and the mesh text are served under file names, and managed reads them and
    // hands its textures and meshes to manager.
    files.add_file("rgb.png", png.data(), png.size());
    files.add_file("quad.mesh", managed_quad_text);
    managed.add_source(files);
    managed.set_resource_manager(&manager);
    manager.set_max_idle_frames(2);
    // Nearest filtering keeps each pixel to one texel, so managed and unmanaged draws compare byte
    // for byte.
    nearest.set_filter(GL::NEAREST);
  }

  // One frame: the draws into a cleared target, read back, then the manager's tick.
  std::vector<Pixel> frame(Target &target, const std::function<void()> &draws) {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue clear_black(GL::Color(0, 0, 0, 0));
    renderer.clear(&clear_black);
    draws();
    renderer.end();
    std::vector<Pixel> pixels = target.read_color();
    // The tick comes after the read back, so the returned pixels show the frame as it was drawn
    // before that tick's loading or unloading.
    manager.tick();
    return pixels;
  }

  // Frames of the draws until the condition holds; the loading thread gets every chance.
  void frames_until(Target &target, const std::function<void()> &draws, const std::function<bool()> &condition) {
    // A 60-second deadline turns a load that never completes into a runtime_error rather than a
    // hang, and the sleep yields time to the loading thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("never loaded");
      frame(target, draws);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  void draw_image(const GL::Texture &texture) {
    renderer.set_shader_program(sampling.get());
    renderer.set_texture(managed_tex_tag, &texture, &nearest);
    quad->draw(renderer);
  }

  // Members are built in this order, and managed is declared after manager, so it is destroyed
  // before manager.
  const std::string png = QelTest::read_bytes(managed_image_path);
  Qel::DataFile::BuiltinSource files;
  GL::ResourceManager manager;
  GL::Resources managed;
  GL::Renderer renderer;
  GL::Sampler nearest;
  std::unique_ptr<GL::Mesh> quad = QelTest::fullscreen_quad();
  std::unique_ptr<GL::Program> sampling = QelTest::quad_program(
      "color = texture(tex, gl_FragCoord.xy / vec2(37.0, 23.0));", "uniform sampler2D tex;\n");
  std::unique_ptr<GL::Program> white = QelTest::flat_program(1, 1, 1);
};

TEST_F(ManagedDraw, ATextureDrawsAsThePlaceholderUntilLoadedThenAsItsImage) {
  GL::Texture2D unmanaged;
  unmanaged.load_image(managed_image_path, 0);
  Target target(managed_image_width, managed_image_height);
  // The unmanaged texture gives the wanted pixels, which must differ from the placeholder colour
  // for the test to tell the two apart.
  const std::vector<Pixel> expected = frame(target, [&] { draw_image(unmanaged); });
  ASSERT_NE(expected[0], QelTest::placeholder_color);

  GL::Texture2D &texture = managed.get<GL::Texture2D>("rgb.png");
  ASSERT_EQ(texture.get_manager(), &manager);
  const GL::Texture *placeholder = &resources.get<GL::Texture>("_placeholder.png");
  const std::vector<Pixel> first = frame(target, [&] {
    draw_image(texture);
    // While rgb.png is not loaded, the binding holds the "_placeholder.png" texture.
    EXPECT_EQ(renderer.get_texture_bindings().back().texture, placeholder);
  });
  EXPECT_EQ(first, std::vector<Pixel>(first.size(), QelTest::placeholder_color));
  EXPECT_FALSE(texture.is_loaded());

  frames_until(target, [&] { draw_image(texture); }, [&] { return texture.is_loaded(); });
  EXPECT_EQ(frame(target, [&] { draw_image(texture); }), expected);
  // Only this texture is loaded, so the manager's total is its size alone.
  EXPECT_EQ(manager.get_total_data_size(), texture.get_data_size());

  // Not drawn for more than two frames: the age pass drops it, the next draw loads it.
  frames_until(target, [] { }, [&] { return !texture.is_loaded(); });
  EXPECT_EQ(manager.get_total_data_size(), 0u);
  // The first draw after unloading shows the placeholder again until the reload finishes.
  EXPECT_EQ(frame(target, [&] { draw_image(texture); })[0], QelTest::placeholder_color);
  frames_until(target, [&] { draw_image(texture); }, [&] { return texture.is_loaded(); });
  EXPECT_EQ(frame(target, [&] { draw_image(texture); }), expected);
}

TEST_F(ManagedDraw, AMeshDrawsNothingUntilLoadedThenItsVertices) {
  std::unique_ptr<GL::Mesh> unmanaged = QelTest::mesh_from(managed_quad_text);
  Target target(4, 4);
  auto draw = [&](GL::Mesh &mesh) {
    return [&] {
      renderer.set_shader_program(white.get());
      mesh.draw(renderer);
    };
  };
  const std::vector<Pixel> expected = frame(target, draw(*unmanaged));
  ASSERT_EQ(expected[0], (Pixel{255, 255, 255, 255}));

  GL::Mesh &mesh = managed.get<GL::Mesh>("quad.mesh");
  ASSERT_EQ(mesh.get_manager(), &manager);
  const std::vector<Pixel> first = frame(target, draw(mesh));
  // An unloaded mesh draws nothing, which leaves every pixel at the clear colour 0, 0, 0, 0.
  EXPECT_EQ(first, std::vector<Pixel>(first.size(), Pixel{0, 0, 0, 0}));

  auto same_vertices = [&] {
    const GL::VertexArray &a = mesh.get_vertices();
    const GL::VertexArray &b = unmanaged->get_vertices();
    // Loaded means the vertex data is byte-equal to that of the mesh read directly from the same
    // text.
    return a.get_data_size() == b.get_data_size() &&
           std::memcmp(a.get_data_pointer(), b.get_data_pointer(), a.get_data_size()) == 0;
  };
  frames_until(target, draw(mesh), [&] { return mesh.is_loaded(); });
  EXPECT_EQ(mesh.get_n_vertices(), 4u);
  EXPECT_TRUE(same_vertices());
  EXPECT_EQ(frame(target, draw(mesh)), expected);

  frames_until(target, [] { }, [&] { return !mesh.is_loaded(); });
  // Unloading empties the mesh, leaving a vertex count of zero.
  EXPECT_EQ(mesh.get_n_vertices(), 0u);
  frames_until(target, draw(mesh), [&] { return mesh.is_loaded(); });
  EXPECT_TRUE(same_vertices());
  EXPECT_EQ(frame(target, draw(mesh)), expected);
}

TEST_F(ManagedDraw, AnObjectMeasuresItsManagedMeshWhenItLoads) {
  GL::Mesh &mesh = managed.get<GL::Mesh>("quad.mesh");
  GL::Object object(&mesh, nullptr);
  EXPECT_TRUE(object.is_observing());
  // The object registers as the mesh's observer, and its bounding sphere stays empty until the
  // mesh loads.
  EXPECT_TRUE(object.get_bounding_sphere()->is_empty());

  std::unique_ptr<GL::Mesh> unmanaged = QelTest::mesh_from(managed_quad_text);
  const GL::Object twin(unmanaged.get(), nullptr);
  ASSERT_FALSE(twin.get_bounding_sphere()->is_empty());

  // Never drawn, it would be stale as soon as it arrived.
  manager.set_max_idle_frames(0);
  manager.set_load_policy(GL::ResourceManager::LOAD_EXPLICITLY);
  // The mesh is loaded on request rather than on draw, and the frames only run the ticks.
  manager.load_resource(mesh);
  Target target(1, 1);
  frames_until(target, [] { }, [&] { return mesh.is_loaded(); });
  const Qel::Geometry::BoundingSphere &sphere = *object.get_bounding_sphere();
  EXPECT_FALSE(sphere.is_empty());
  // Once the mesh is loaded, the sphere matches the one computed from the unmanaged twin.
  EXPECT_EQ(sphere.get_center(), twin.get_bounding_sphere()->get_center());
  EXPECT_EQ(sphere.get_radius(), twin.get_bounding_sphere()->get_radius());
}

TEST_F(ManagedDraw, AnObjectForgetsAMeshThatLeavesItsManager) {
  GL::Mesh &mesh = managed.get<GL::Mesh>("quad.mesh");
  auto object = std::make_unique<GL::Object>(&mesh, nullptr);
  const GL::Object copy(*object);
  EXPECT_TRUE(copy.is_observing());
  // The copy registers as a second observer, and destroying the original leaves only the copy in
  // the list.
  EXPECT_EQ(manager.get_managed_resource(mesh).observers.size(), 2u);
  object.reset();
  EXPECT_EQ(manager.get_managed_resource(mesh).observers,
            std::vector<GL::ResourceObserver *>{const_cast<GL::Object *>(&copy)});

  GL::Object other(&mesh, nullptr);
  // Clearing the object's mesh ends its observing and removes it from the list.
  other.set_mesh(0, nullptr);
  EXPECT_FALSE(other.is_observing());
  EXPECT_EQ(manager.get_managed_resource(mesh).observers.size(), 1u);

  // Taking the mesh away from its manager ends the copy's observing too.
  mesh.set_manager(nullptr);
  EXPECT_FALSE(copy.is_observing());
}

}  // namespace managed_draw_test
}  // namespace
