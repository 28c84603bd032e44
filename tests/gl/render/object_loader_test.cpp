// The data files of objects and object instances: levels, inline and named meshes and
// techniques, the sphere hint, and placements.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "datafile/collection.h"
#include "gl/core/mesh.h"
#include "gl/materials/technique.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/support/data_file_text.h"

namespace {
namespace object_loader_test {

namespace GL = Qel::GL;
using QelTest::error_of;
using QelTest::load_text;
using Vec3 = Qel::Geometry::BoundingSphere::Vector3;

namespace {

// Every test here sees three extra files. "square.mesh" spans ±1 in x and y. "placed.tech" has one
// method for the empty tag, drawing with the placed module. "normals.mesh" is the one the tests
// treat as giving no positions.
class ObjectLoaderTest: public QelTest::ObjectTest {
protected:
  ObjectLoaderTest() {
    add_file("square.mesh", square_mesh);
    add_file("placed.tech", "method \"\" { shader \"placed.glsl.shader\"; };");
    add_file("normals.mesh", "vertices NORMAL3 { normal 0 0 1; vertex 0 0; };");
  }

  // The source name is more than a label. Errors are prefixed with it, and inline meshes and
  // techniques are registered under its file name (see the next test).
  void load(GL::Object &object, const std::string &text, const std::string &source = "test.object") {
    GL::Object::Loader loader(object, resources);
    load_text(loader, text, source);
  }

  static constexpr const char *square_mesh =
    "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
    "batch TRIANGLE_STRIP { indices 0 1 2 3; };";
};

// The directory of "models/ship.object" is dropped, so inline resources are named
// "ship.object/lodN.mesh" and "ship.object/lodN.tech". The level-1 block gives only a mesh, so
// level 1 reuses the level-0 technique.
TEST_F(ObjectLoaderTest, InlineResourcesJoinTheCollectionUnderTheFileName) {
  GL::Object object;
  load(object,
       "mesh { vertices VERTEX3 { vertex 0 0 1; vertex 0 0 -1; }; };\n"
       "technique { method \"\" { shader \"placed.glsl.shader\"; }; };\n"
       "level_of_detail 1 { mesh { vertices VERTEX3 { vertex 0 0 3; }; }; };\n",
       "models/ship.object");
  EXPECT_EQ(object.get_mesh(0), resources.find<GL::Mesh>("ship.object/lod0.mesh"));
  EXPECT_EQ(object.get_technique(0), resources.find<GL::Technique>("ship.object/lod0.tech"));
  EXPECT_EQ(object.get_mesh(1), resources.find<GL::Mesh>("ship.object/lod1.mesh"));
  EXPECT_EQ(object.get_technique(1), object.get_technique(0));
  ASSERT_NE(object.get_mesh(1), nullptr);
  ASSERT_NE(object.get_technique(0), nullptr);
  EXPECT_TRUE(object.get_technique(0)->has_method(GL::Tag()));
  // Measured once the file is read: (0, 0, 3) and (0, 0, -1) span it.
  EXPECT_EQ(object.get_bounding_sphere()->get_center(), Vec3(0, 0, 1));
  EXPECT_EQ(object.get_bounding_sphere()->get_radius(), 2);
}

TEST_F(ObjectLoaderTest, NamedResourcesComeFromTheCollection) {
  GL::Object object;
  load(object, "mesh \"square.mesh\"; technique \"placed.tech\"; level_of_detail 1 { mesh \"normals.mesh\"; };");
  EXPECT_EQ(object.get_mesh(0), &resources.get<GL::Mesh>("square.mesh"));
  EXPECT_EQ(object.get_technique(0), &resources.get<GL::Technique>("placed.tech"));
  EXPECT_EQ(object.get_mesh(1), &resources.get<GL::Mesh>("normals.mesh"));
  // The square's corners (±1, ±1, 0) give a sphere at the origin with radius √2. The level-1 mesh,
  // which has no positions, leaves the sphere as it is.
  EXPECT_EQ(object.get_bounding_sphere()->get_radius(), std::sqrt(2.0f));
}

TEST_F(ObjectLoaderTest, ALevelWithoutBlockIsACopyOfTheOneBefore) {
  GL::Object object;
  // A bare level_of_detail copies the level before it, so levels 1 and 2 both equal level 0.
  // Asking for level 3, past the last level, gives null rather than throwing.
  load(object, "mesh \"square.mesh\"; technique \"placed.tech\"; level_of_detail 1; level_of_detail 2;");
  for (unsigned level : {1u, 2u}) {
    EXPECT_EQ(object.get_mesh(level), object.get_mesh(0));
    EXPECT_EQ(object.get_technique(level), object.get_technique(0));
  }
  EXPECT_EQ(object.get_mesh(3), nullptr);
}

// With "normals.mesh" the hinted sphere (1, 2, 3) with radius 4 survives unchanged. With
// "square.mesh" the measured sphere replaces the hint, moving its centre to the origin.
TEST_F(ObjectLoaderTest, TheHintStaysUnlessAMeshGivesPositions) {
  GL::Object hinted;
  load(hinted, "bounding_sphere_hint 1 2 3 4; mesh \"normals.mesh\";");
  EXPECT_FALSE(hinted.get_bounding_sphere()->is_empty());
  EXPECT_EQ(hinted.get_bounding_sphere()->get_center(), Vec3(1, 2, 3));
  EXPECT_EQ(hinted.get_bounding_sphere()->get_radius(), 4);
  GL::Object measured;
  load(measured, "bounding_sphere_hint 1 2 3 4; mesh \"square.mesh\";");
  EXPECT_EQ(measured.get_bounding_sphere()->get_center(), Vec3(0, 0, 0));
}

TEST_F(ObjectLoaderTest, ObjectsAreItemsOfTheCollection) {
  // The file is added after the fixture was built, and get<Object> reads it on first request. Its
  // single point (2, 0) in the plane z = 0 gives the centre (1, 0, 0), half of P.
  add_file("ship.object", "mesh { vertices VERTEX2 { vertex 2 0; }; };\ntechnique \"placed.tech\";");
  const GL::Object &object = resources.get<GL::Object>("ship.object");
  EXPECT_EQ(object.get_mesh(0), resources.find<GL::Mesh>("ship.object/lod0.mesh"));
  EXPECT_EQ(object.get_bounding_sphere()->get_center(), Vec3(1, 0, 0));
}

TEST_F(ObjectLoaderTest, TwoObjectsOfOneFileCannotBothDefineTheirLevelZeroMesh) {
  Qel::DataFile::Collection::Loader loader(resources);
  EXPECT_EQ(error_of([&] {
              load_text(loader,
                        "object \"a.object\" { mesh { vertices VERTEX2 { vertex 0 0; }; }; };\n"
                        "object \"b.object\" {\n"
                        "  mesh { vertices VERTEX2 { vertex 1 1; }; };\n"
                        "};\n",
                        "data/objects.qdc");
            }),
            "data/objects.qdc:3: Qel::key_error (\"objects.qdc/lod0.mesh\")");
  // a.object was added before b failed, and the error does not take it back out of the collection.
  EXPECT_NE(resources.find<GL::Object>("a.object"), nullptr);
}

// with_collection chooses between the fixture's resources and a null collection pointer. message
// is the exact text error_of must return.
struct LoaderErrorCase {
  const char *text;
  bool with_collection;
  const char *message;
};

// Without a collection, each statement that refers to or creates a resource fails with
// no_collection, unless its block fails to parse first. With a collection, a level 1 made while
// level 0 lacks a technique is invalid_operation. Skipping a level (2 after 0) is out_of_range.
const LoaderErrorCase loader_error_cases[] = {
  {"mesh \"square.mesh\";", false, "test.object:1: Qel::DataFile::no_collection (Qel::GL::Object)"},
  {"technique \"placed.tech\";", false, "test.object:1: Qel::DataFile::no_collection (Qel::GL::Object)"},
  {"mesh { vertices VERTEX2 { vertex 0 0; }; };", false,
   "test.object:1: Qel::DataFile::no_collection (Qel::GL::Object)"},
  // The block's own errors come first.
  {"mesh { vertices VERTEX2 { vertex 0; }; };", false, "test.object:1: Qel::DataFile::invalid_signature (vertex i)"},
  {"technique { method \"\" { }; };", false, "test.object:1: Qel::DataFile::no_collection (Qel::GL::Object)"},
  {"level_of_detail 0 { };", false, "test.object:1: Qel::DataFile::no_collection (Qel::GL::Object)"},
  {"mesh \"missing.mesh\";", true, "test.object:1: Qel::key_error (\"missing.mesh\")"},
  {"technique \"missing.tech\";", true, "test.object:1: Qel::key_error (\"missing.tech\")"},
  {"mesh \"square.mesh\";\nlevel_of_detail 1 { };", true,
   "test.object:2: Qel::GL::invalid_operation (Object::LodLoader::LodLoader)"},
  {"mesh \"square.mesh\"; technique \"placed.tech\";\nlevel_of_detail 2 { };", true,
   "test.object:2: std::out_of_range (Object::LodLoader::LodLoader)"},
};

TEST_F(ObjectLoaderTest, StatementsThatCannotBeMetNameTheirCause) {
  for (const LoaderErrorCase &c : loader_error_cases) {
    SCOPED_TRACE(c.text);
    GL::Object object;
    // A null pointer here gives a loader with no collection, which the first six cases rely on.
    GL::Object::Loader loader(object, c.with_collection ? &resources : nullptr);
    EXPECT_EQ(error_of([&] { load_text(loader, c.text, "test.object"); }), c.message);
  }
}

class InstanceLoaderTest: public QelTest::ObjectTest {
protected:
  GL::Object object;
};

// The second transform replaces the first instead of combining with it. The scale, the position
// (5, 5, 5) and the rotation all vanish.
TEST_F(InstanceLoaderTest, OnlyTheLastTransformCounts) {
  GL::ObjectInstance instance(object);
  GL::ObjectInstance::Loader loader(instance);
  load_text(loader, "transform { scale 2; position 5 5 5; euler 0 0 90; };\ntransform { position 1 2 3; };");
  // A translation by (1, 2, 3): the identity with the translation in elements 12 to 14.
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  EXPECT_EQ(instance.get_matrix(), GL::Matrix(want));
}

// The loader sets the placement through the virtual set_matrix, so a subclass override sees it.
// One transform statement means exactly one call.
TEST_F(InstanceLoaderTest, ThePlacementGoesThroughTheVirtualSetter) {
  struct Watching: GL::ObjectInstance {
    using ObjectInstance::ObjectInstance;
    void set_matrix(const GL::Matrix &m) override {
      ++calls;
      ObjectInstance::set_matrix(m);
    }
    int calls = 0;
  } instance(object);
  GL::ObjectInstance::Loader loader(instance);
  load_text(loader, "transform { scale 3; };");
  EXPECT_EQ(instance.calls, 1);
  EXPECT_EQ(instance.get_matrix(), GL::Matrix::scaling({3, 3, 3}));
}

}  // namespace

}  // namespace object_loader_test
}  // namespace
