// Objects: their levels of detail, bounding spheres and draws, directly and through
// instances, read back from a render target.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "gl/core/mesh_builder.h"
#include "gl/except.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/gl/support/expect_exception.h"

namespace {
namespace object_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;
using Vec3 = Qel::Geometry::BoundingSphere::Vector3;

namespace {

// Black has alpha 0 to match draw()'s clear colour (0, 0, 0, 0). The three drawing colours are
// opaque.
constexpr Pixel black = {0, 0, 0, 0};
constexpr Pixel red = {255, 0, 0, 255};
constexpr Pixel green = {0, 255, 0, 255};
constexpr Pixel blue = {0, 0, 255, 255};

// Records the object key the renderer holds when the instance is asked for its matrix,
// and the order of the hooks.
class RecordingInstance: public GL::ObjectInstance {
public:
  // The log is held by reference, so it must outlive the instance. The tests keep it as a local
  // declared before the instances.
  RecordingInstance(const GL::Object &object, std::vector<std::string> &log) : ObjectInstance(object), log(log) { }

  // The key is read before the base setup runs, so it shows what the renderer holds at the moment
  // the instance is asked for its matrix.
  void setup_render(GL::Renderer &renderer, GL::Tag tag) const override {
    keys.push_back(renderer.get_state().object_key);
    log.push_back("instance setup");
    ObjectInstance::setup_render(renderer, tag);
  }
  void finish_render(GL::Renderer &, GL::Tag) const override { log.push_back("instance finish"); }

  mutable std::vector<std::uint64_t> keys;

private:
  std::vector<std::string> &log;
};

// Both hooks only log and never call the base, so the tests can see when, and in what order, the
// object's hooks run around an instance's.
class RecordingObject: public GL::Object {
public:
  RecordingObject(const GL::Mesh *mesh, const GL::Technique *technique, std::vector<std::string> &log) :
    Object(mesh, technique),
    log(log)
  { }

protected:
  void setup_render(GL::Renderer &, GL::Tag) const override { log.push_back("object setup"); }
  void finish_render(GL::Renderer &, GL::Tag) const override { log.push_back("object finish"); }

private:
  std::vector<std::string> &log;
};

class ObjectDraw: public QelTest::ObjectTest {
protected:
  // Runs the draws in a frame on a cleared 8x8 target and reads it back.
  std::vector<Pixel> draw(const std::function<void()> &draws) {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue clear_black(GL::Color(0, 0, 0, 0));
    renderer.clear(&clear_black);
    draws();
    renderer.end();
    return target.read_color();
  }
  // Pixels are stored row by row, eight per row: (4, 4) is index 4 × 8 + 4 = 36. Each pixel spans
  // 0.25 in normalized coordinates, so pixel x covers x / 4 − 1 up to (x + 1) / 4 − 1.
  static Pixel at(const std::vector<Pixel> &pixels, unsigned x, unsigned y) { return pixels[y * 8 + x]; }

  GL::Renderer renderer;
  Target target{8, 8};
  std::unique_ptr<GL::Mesh> quad = QelTest::fullscreen_quad();
  std::unique_ptr<GL::Mesh> square = QelTest::small_square();
  std::unique_ptr<GL::Program> red_program = QelTest::placed_program(1, 0, 0);
  std::unique_ptr<GL::Program> green_program = QelTest::placed_program(0, 1, 0);
  std::unique_ptr<GL::Program> blue_program = QelTest::placed_program(0, 0, 1);
  // red_technique has a method only for the empty tag. The "shadow" tag therefore finds no method
  // in it.
  std::unique_ptr<GL::Technique> red_technique = QelTest::technique_for(GL::Tag(), *red_program);
};

// A default object has no technique at all. Both direct and instance rendering throw a logic_error
// mentioning "no technique", whatever the tag.
TEST_F(ObjectDraw, ADefaultObjectDrawnWithAnyTagHasNoTechnique) {
  const GL::Object object;
  const GL::ObjectInstance instance(object);
  renderer.begin();
  for (const char *tag : {"", "shadow"}) {
    SCOPED_TRACE(tag);
    QelTest::expect_exception<std::logic_error>([&] { object.render(renderer, GL::Tag(tag)); }, "no technique");
    QelTest::expect_exception<std::logic_error>([&] { instance.render(renderer, GL::Tag(tag)); }, "no technique");
  }
  renderer.end();
}

// A technique that lacks a method for the tag makes render return without drawing and without
// checking the mesh. Pixel (4, 4) stays at the clear colour.
TEST_F(ObjectDraw, ATechniqueWithoutAMethodForTheTagDrawsNothingEvenWithoutMesh) {
  const GL::Object with_mesh(quad.get(), red_technique.get());
  const GL::Object without_mesh(nullptr, red_technique.get());
  const GL::ObjectInstance instance(without_mesh);
  const auto pixels = draw([&] {
    for (const GL::Object *object : {&with_mesh, &without_mesh})
      object->render(renderer, GL::Tag("shadow"));
    instance.render(renderer, GL::Tag("shadow"));
  });
  EXPECT_EQ(at(pixels, 4, 4), black);
}

// Here the method exists but the mesh does not. Comparing state addresses checks that each failed
// render left no pushed state behind.
TEST_F(ObjectDraw, AMethodWithoutMeshThrowsAndLeavesTheStack) {
  const GL::Object object(nullptr, red_technique.get());
  const GL::ObjectInstance instance(object);
  renderer.begin();
  const GL::Renderer::State *before = &renderer.get_state();
  QelTest::expect_exception<std::logic_error>([&] { object.render(renderer, GL::Tag()); }, "no mesh");
  QelTest::expect_exception<std::logic_error>([&] { instance.render(renderer, GL::Tag()); }, "no mesh");
  EXPECT_EQ(&renderer.get_state(), before);
  // With a state left pushed, the frame would not end.
  renderer.end();
}

// Mesh::draw throws out_of_range on the out-of-range index. Afterwards the key 5 and the scaling
// set before the call must be back, which shows the state pushed for the draw was popped during
// the throw.
TEST_F(ObjectDraw, AThrowingDrawPopsItsState) {
  // Index 4 lies past the last vertex.
  auto broken = QelTest::mesh_from("vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; };\n"
                                   "batch TRIANGLES { indices 0 1 4; };\n");
  const GL::Object object(broken.get(), red_technique.get());
  const GL::ObjectInstance instance(object);
  renderer.begin();
  renderer.set_object_key(5);
  const GL::Matrix scaling = GL::Matrix::scaling({2, 2, 2});
  renderer.set_matrix(scaling);
  QelTest::expect_exception<std::out_of_range>([&] { object.render(renderer, GL::Tag()); }, "Mesh::draw");
  QelTest::expect_exception<std::out_of_range>([&] { instance.render(renderer, GL::Tag()); }, "Mesh::draw");
  EXPECT_EQ(renderer.get_state().object_key, 5u);
  EXPECT_EQ(renderer.get_state().model_matrix, scaling);
  renderer.end();
}

TEST_F(ObjectDraw, TwoInstancesOfOneObjectDrawAtTheirPlacements) {
  const GL::Object object(square.get(), red_technique.get());
  GL::ObjectInstance left(object);
  GL::ObjectInstance right(object);
  left.set_matrix(GL::Matrix::translation({-0.5f, 0, 0}));
  right.set_matrix(GL::Matrix::translation({0.5f, 0, 0}));
  const GL::Matrix outside = GL::Matrix::scaling({0.5f, 0.5f, 1});
  const auto pixels = draw([&] {
    renderer.set_matrix(outside);
    left.render(renderer, GL::Tag());
    right.render(renderer, GL::Tag());
    EXPECT_EQ(renderer.get_state().model_matrix, outside);
  });
  // The square covers pixels 1 and 2 left of the middle, 5 and 6 right of it, rows 3 and 4.
  for (unsigned y : {3u, 4u}) {
    for (unsigned x : {1u, 2u, 5u, 6u})
      EXPECT_EQ(at(pixels, x, y), red) << x << ", " << y;
    for (unsigned x : {0u, 3u, 4u, 7u})
      EXPECT_EQ(at(pixels, x, y), black) << x << ", " << y;
  }
  EXPECT_EQ(at(pixels, 1, 1), black);
}

// Without an instance, the renderer's translation moves the square to 0.25 through 0.75 in x and
// y, which is pixels 5 and 6. So (5, 5) is red and (3, 3) stays black.
TEST_F(ObjectDraw, DrawnDirectlyAnObjectTakesTheRenderersMatrix) {
  const GL::Object object(square.get(), red_technique.get());
  const auto pixels = draw([&] {
    renderer.set_matrix(GL::Matrix::translation({0.5f, 0.5f, 0}));
    object.render(renderer, GL::Tag());
  });
  EXPECT_EQ(at(pixels, 5, 5), red);
  EXPECT_EQ(at(pixels, 3, 3), black);
}

// levels is how many levels the object gets, requested is the level of detail set on the renderer,
// and drawn is the colour expected at the centre.
struct LevelCase {
  unsigned levels;
  std::int32_t requested;
  Pixel drawn;
};

// Level 0 draws red, 1 green, 2 blue.
const LevelCase level_cases[] = {
  {2, 7, green}, {2, -1, green}, {3, 2, blue}, {3, 5, blue}, {3, 0, red}, {3, 1, green}, {1, 3, red},
};

// A request past the last level gets the last one: 7 with two levels gives green, 5 with three
// gives blue. The request −1 also gets the last level, and with one level every request gets red.
TEST_F(ObjectDraw, AnInstanceGetsTheLevelItAsksForUpToTheLast) {
  auto green_technique = QelTest::technique_for(GL::Tag(), *green_program);
  auto blue_technique = QelTest::technique_for(GL::Tag(), *blue_program);
  const GL::Technique *techniques[] = {red_technique.get(), green_technique.get(), blue_technique.get()};
  for (const LevelCase &c : level_cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels, level " + std::to_string(c.requested));
    GL::Object object(quad.get(), techniques[0]);
    // Only techniques are set for the later levels. Each new level copies its mesh from the one
    // before, so every level draws the full-screen quad and the centre pixel shows that level's
    // colour.
    for (unsigned i = 1; i < c.levels; ++i)
      object.set_technique(i, techniques[i]);
    const GL::ObjectInstance instance(object);
    const auto pixels = draw([&] {
      renderer.set_level_of_detail(c.requested);
      instance.render(renderer, GL::Tag());
    });
    EXPECT_EQ(at(pixels, 4, 4), c.drawn);
  }
}

// The expected key depends only on the object and the tag. Both instances, in both frames, must
// therefore record the same value.
TEST_F(ObjectDraw, EveryInstanceGivesTheRendererTheObjectsKeyForTheTag) {
  std::vector<std::string> log;
  auto shadow_technique = QelTest::technique_for(GL::Tag("shadow"), *red_program);
  const GL::Object object(square.get(), shadow_technique.get());
  const RecordingInstance first(object, log);
  const RecordingInstance second(object, log);
  draw([&] {
    for (int frame = 0; frame < 2; ++frame) {
      first.render(renderer, GL::Tag("shadow"));
      second.render(renderer, GL::Tag("shadow"));
    }
  });
  // FNV-1a of "shadow", computed apart from the tag class.
  std::uint32_t hash = 2166136261u;
  for (char c : std::string("shadow"))
    hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // The 32-bit FNV-1a hash of the tag, shifted left by 28 bits, is XORed with the object's
  // address. Another object or tag would change this value.
  const std::uint64_t key = reinterpret_cast<std::uintptr_t>(&object) ^ (static_cast<std::uint64_t>(hash) << 28);
  EXPECT_EQ(first.keys, std::vector<std::uint64_t>(2, key));
  EXPECT_EQ(second.keys, std::vector<std::uint64_t>(2, key));
}

// The object's hooks wrap the instance's, which wrap the draw. Red at the centre shows that the
// mesh still drew even though neither override calls its base. Drawn directly, the object runs
// only its own pair of hooks.
TEST_F(ObjectDraw, HooksRunAroundTheMeshInsideOut) {
  std::vector<std::string> log;
  const RecordingObject object(square.get(), red_technique.get(), log);
  const RecordingInstance instance(object, log);
  const auto pixels = draw([&] { instance.render(renderer, GL::Tag()); });
  EXPECT_EQ(log, (std::vector<std::string>{"object setup", "instance setup", "instance finish", "object finish"}));
  EXPECT_EQ(at(pixels, 4, 4), red);
  log.clear();
  draw([&] { object.render(renderer, GL::Tag()); });
  EXPECT_EQ(log, (std::vector<std::string>{"object setup", "object finish"}));
}

// The source is destroyed before the moved-to object is used. Its levels, its measured sphere and
// its drawing must therefore all live in the new object.
TEST_F(ObjectDraw, AMovedObjectDrawsAndTheMovedFromOneIsDestroyed) {
  auto source = std::make_unique<GL::Object>(square.get(), red_technique.get());
  source->set_mesh(1, quad.get());
  const GL::Object object(std::move(*source));
  source.reset();
  EXPECT_EQ(object.get_mesh(0), square.get());
  EXPECT_EQ(object.get_mesh(1), quad.get());
  EXPECT_EQ(object.get_technique(1), red_technique.get());
  EXPECT_FALSE(object.get_bounding_sphere()->is_empty());
  const auto pixels = draw([&] { object.render(renderer, GL::Tag()); });
  EXPECT_EQ(at(pixels, 4, 4), red);
}

// The instance hands out the object's own sphere pointer rather than a sphere of its own. Through
// the Renderable interface, get_matrix returns a pointer to the identity.
TEST_F(ObjectDraw, AFreshInstanceHasTheIdentityAndTheObjectsSphere) {
  const GL::Object object(square.get(), red_technique.get());
  const GL::ObjectInstance instance(object);
  EXPECT_EQ(instance.get_matrix(), GL::Matrix());
  const GL::Renderable &renderable = instance;
  EXPECT_EQ(*renderable.get_matrix(), GL::Matrix());
  EXPECT_EQ(instance.get_bounding_sphere(), object.get_bounding_sphere());
  EXPECT_EQ(&instance.get_object(), &object);
}

class ObjectLevels: public QelTest::ObjectTest {
protected:
  std::unique_ptr<GL::Mesh> first = QelTest::small_square();
  std::unique_ptr<GL::Mesh> second = QelTest::fullscreen_quad();
  GL::Technique technique;
};

// prepare builds the starting levels, and call must then throw. out_of_range selects the expected
// exception type, with invalid_operation used otherwise.
struct SetterErrorCase {
  const char *name;
  std::function<void(GL::Object &, const GL::Mesh *, const GL::Technique *)> prepare, call;
  bool out_of_range;
  const char *message;
};

// Making level 1 while level 0 lacks its technique or mesh is invalid_operation. Asking for a
// level more than one past the last, such as 3 with two levels or 2 with one, is out_of_range.
const SetterErrorCase setter_error_cases[] = {
  {"mesh 1 without technique 0", [](GL::Object &o, auto m, auto) { o.set_mesh(0, m); },
   [](GL::Object &o, auto m, auto) { o.set_mesh(1, m); }, false, "Object::set_mesh"},
  {"technique 1 without mesh 0", [](GL::Object &o, auto, auto t) { o.set_technique(0, t); },
   [](GL::Object &o, auto, auto t) { o.set_technique(1, t); }, false, "Object::set_technique"},
  {"mesh 3 of two levels", [](GL::Object &o, auto m, auto t) { o = GL::Object(m, t); o.set_mesh(1, m); },
   [](GL::Object &o, auto m, auto) { o.set_mesh(3, m); }, true, "Object::set_mesh"},
  {"technique 2 of one level", [](GL::Object &o, auto m, auto t) { o = GL::Object(m, t); },
   [](GL::Object &o, auto, auto t) { o.set_technique(2, t); }, true, "Object::set_technique"},
};

TEST_F(ObjectLevels, SettersRefuseLevelsThatCannotBeMade) {
  for (const SetterErrorCase &c : setter_error_cases) {
    SCOPED_TRACE(c.name);
    GL::Object object;
    c.prepare(object, first.get(), &technique);
    // Levels 0 and 1 are captured before the failing call and compared after it. Together with
    // levels 2 and 3 staying absent, this shows a refused call changes nothing.
    const GL::Mesh *mesh0 = object.get_mesh(0);
    const GL::Technique *technique0 = object.get_technique(0);
    const GL::Mesh *mesh1 = object.get_mesh(1);
    if (c.out_of_range)
      QelTest::expect_exception<std::out_of_range>([&] { c.call(object, second.get(), &technique); }, c.message);
    else
      QelTest::expect_exception<GL::invalid_operation>([&] { c.call(object, second.get(), &technique); }, c.message);
    EXPECT_EQ(object.get_mesh(0), mesh0);
    EXPECT_EQ(object.get_technique(0), technique0);
    EXPECT_EQ(object.get_mesh(1), mesh1);
    EXPECT_EQ(object.get_mesh(2), nullptr);
    EXPECT_EQ(object.get_mesh(3), nullptr);
  }
}

// set_mesh(1) copies the level-0 technique into the new level. set_technique(2, nullptr) copies
// the level-1 mesh and accepts a null technique. Asking for level 7 returns null.
TEST_F(ObjectLevels, ANewLevelStartsAsACopyOfTheOneBefore) {
  GL::Object object(first.get(), &technique);
  object.set_mesh(1, second.get());
  EXPECT_EQ(object.get_mesh(0), first.get());
  EXPECT_EQ(object.get_mesh(1), second.get());
  EXPECT_EQ(object.get_technique(1), &technique);
  object.set_technique(2, nullptr);
  EXPECT_EQ(object.get_mesh(2), second.get());
  EXPECT_EQ(object.get_technique(2), nullptr);
  EXPECT_EQ(object.get_technique(7), nullptr);
}

TEST_F(ObjectLevels, AnObjectIsPlacedAtTheIdentity) {
  const GL::Object a;
  const GL::Object b;
  EXPECT_EQ(*a.get_matrix(), GL::Matrix());
  // This compares addresses, not values: both default objects hand out the same identity matrix.
  EXPECT_EQ(a.get_matrix(), b.get_matrix());
  EXPECT_TRUE(a.get_bounding_sphere()->is_empty());
}

struct MeshSphereCase {
  const char *name;
  std::vector<const char *> meshes;  // one per level
  Vec3 center;
  float radius;
};

// Hand-calculated: two opposite points span the sphere; a single point P gives P / 2 and
// |P| / 2.
const MeshSphereCase mesh_sphere_cases[] = {
  {"VERTEX3", {"vertices VERTEX3 { vertex 1 0 0; vertex -1 0 0; };"}, {0, 0, 0}, 1},
  {"VERTEX2 lies in z = 0", {"vertices VERTEX2 { vertex 3 4; };"}, {1.5f, 2, 0}, 2.5f},
  {"position after a normal", {"vertices NORMAL3 VERTEX3 { normal 0 0 1; vertex 0 0 4; };"}, {0, 0, 2}, 2},
  {"all levels in one", {"vertices VERTEX3 { vertex 0 3 0; };", "vertices VERTEX3 { vertex 0 -3 0; };"}, {0, 0, 0}, 3},
  {"a level without positions", {"vertices VERTEX3 { vertex 0 0 2; };", "vertices NORMAL3 { normal 5 5 5; vertex 0 0; };"},
   {0, 0, 1}, 1},
};

// Each case checks a hand-calculated sphere. VERTEX2 (3, 4) lies at z = 0, giving centre (1.5, 2,
// 0) and radius |(3, 4)| / 2 = 2.5. Points at y = 3 and y = −3 on two levels give the origin and
// radius 3. A level without positions is ignored, leaving (0, 0, 2) alone: centre (0, 0, 1) and
// radius 1.
TEST_F(ObjectLevels, TheSphereEnclosesEveryLevelsPositions) {
  for (const MeshSphereCase &c : mesh_sphere_cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<GL::Mesh>> meshes;
    // The object starts with level 0 but no mesh. The loop then adds levels one at a time, which
    // set_mesh allows because each new level comes right after the last.
    GL::Object object(nullptr, &technique);
    for (unsigned i = 0; i < c.meshes.size(); ++i) {
      meshes.push_back(QelTest::mesh_from(c.meshes[i]));
      object.set_mesh(i, meshes.back().get());
    }
    const Qel::Geometry::BoundingSphere &sphere = *object.get_bounding_sphere();
    EXPECT_FALSE(sphere.is_empty());
    EXPECT_EQ(sphere.get_center(), c.center);
    EXPECT_EQ(sphere.get_radius(), c.radius);
  }
}

TEST_F(ObjectLevels, AMeshWithoutPositionsLeavesTheSphereEmpty) {
  auto normals = QelTest::mesh_from("vertices NORMAL3 { normal 1 2 3; vertex 0 0; };");
  // The mesh has a vertex yet no positions, so the empty sphere cannot come from an empty mesh.
  ASSERT_EQ(normals->get_n_vertices(), 1u);
  const GL::Object object(normals.get(), &technique);
  EXPECT_TRUE(object.get_bounding_sphere()->is_empty());
}

// The object is built while its mesh is still empty. A later resource_loaded for that mesh
// measures the point (0, 0, 6), giving centre (0, 0, 3) and radius 3. The point at z = −20 added
// afterwards is not measured, so the radius stays 3.
TEST_F(ObjectLevels, ALoadedLevelZeroMeshMeasuresAnEmptySphere) {
  GL::Mesh mesh(GL::VERTEX3);
  GL::Object object(&mesh, &technique);
  auto add_point = [&mesh](float z) {
    GL::MeshBuilder builder(mesh);
    builder.begin(GL::POINTS);
    builder.vertex(0, 0, z);
    builder.end();
  };
  add_point(6);
  // The object is called as the resource observer directly, standing in for the collection
  // reporting a finished load.
  GL::ResourceObserver &observer = object;
  // Another mesh is not the object's concern.
  observer.resource_loaded(*first);
  EXPECT_TRUE(object.get_bounding_sphere()->is_empty());
  observer.resource_loaded(mesh);
  EXPECT_EQ(object.get_bounding_sphere()->get_center(), Vec3(0, 0, 3));
  EXPECT_EQ(object.get_bounding_sphere()->get_radius(), 3);
  // A sphere already measured stays.
  add_point(-20);
  observer.resource_loaded(mesh);
  EXPECT_EQ(object.get_bounding_sphere()->get_radius(), 3);
}

}  // namespace

}  // namespace object_test
}  // namespace
