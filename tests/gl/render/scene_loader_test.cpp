// Scenes read from data files: the kind chosen by "type", and the objects, arrays and
// scenes their statements make or name, stored in the collection under counted names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "core/except.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resources.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/gl/render/scene_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/support/data_file_text.h"

namespace {
namespace scene_loader_test {

namespace GL = Qel::GL;
using QelTest::error_of;
using QelTest::Log;

namespace {

// A scene that says when it is drawn.
class ProbeScene: public GL::SimpleScene {
public:
  // Set by the fixture to its own log before the probe is stored; render writes through it, so it
  // must point at a live Log before any scene draws this one.
  Log *log = nullptr;
  // Each draw adds one "probe" entry, so the number of entries counts how often a containing scene
  // drew this one, duplicates included.
  void render(GL::Renderer &, GL::Tag) const override { log->push_back("probe"); }
};

class SceneLoading: public QelTest::ObjectTest {
protected:
  // Registers the files every test may load: a four-vertex triangle-strip square, a technique for
  // placed objects, one built on the instanced shader module, and two objects over the same mesh,
  // dot for object statements and crowd for array statements.
  SceneLoading() {
    add_file("dot.mesh", "vertices VERTEX2 { vertex -0.1 0.1; vertex -0.1 -0.1; vertex 0.1 0.1; vertex 0.1 -0.1; };\n"
                         "batch TRIANGLE_STRIP { indices 0 1 2 3; };");
    add_file("placed.tech", "method \"\" { shader \"placed.glsl.shader\"; };");
    add_file("instanced.glsl", QelTest::instanced_module);
    add_file("instanced.tech", "method \"\" { shader \"instanced.glsl.shader\"; };");
    add_file("dot.object", "mesh \"dot.mesh\"; technique \"placed.tech\";");
    add_file("crowd.object", "mesh \"dot.mesh\"; technique \"instanced.tech\";");
    auto probe = std::make_unique<ProbeScene>();
    probe->log = &log;
    // release leaves the unique_ptr empty and hands the raw pointer to the collection under
    // "probe.scene", the name that scene statements use; the log pointer is set first because
    // afterwards the object is reached only through the collection.
    resources.add<GL::SimpleScene>("probe.scene", probe.release());
  }

  // Filled by the probe scene's draws; tests compare it with the expected entries and clear it
  // between scenes.
  Log log;
};

// In a process of its own, where the names start from 1: each statement takes its number
// once its block is read.
TEST_F(SceneLoading, FreshRun) {
  // The counter behind the generated names lives for the whole process, so this body checks exact
  // names only when NamesAreCountedOverTheRun starts it afresh; in the normal run it skips.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in SceneLoading.NamesAreCountedOverTheRun";
  // Numbering traced: the object statement is 1 and the array is 2; inside the nested scene block
  // its object is read and numbered 3 before the block closes, so the nested scene itself gets 4.
  add_file("counted.scene",
           "type ordered;\n"
           "object \"dot.object\" { transform { position 0.5 0 0; }; };\n"
           "array \"crowd.object\" { instance { }; instance { }; };\n"
           "scene { type simple; object \"dot.object\"; };\n");
  resources.get<GL::Scene>("counted.scene");
  const GL::ObjectInstance *first = resources.find<GL::ObjectInstance>("_scene_object_1.inst");
  ASSERT_NE(first, nullptr);
  // The matrix is laid out column by column, so element 12 is the x translation, 0.5 from the
  // transform's position.
  EXPECT_EQ(first->get_matrix()[12], 0.5f);
  const auto *array = resources.find<GL::InstanceArray<GL::ObjectInstance>>("_scene_array_2.array");
  ASSERT_NE(array, nullptr);
  // The two empty instance blocks give two elements.
  EXPECT_EQ(array->size(), 2u);
  EXPECT_NE(resources.find<GL::ObjectInstance>("_scene_object_3.inst"), nullptr);
  EXPECT_NE(resources.find<GL::SimpleScene>("_scene_4.scene"), nullptr);
}

// Starts FreshRun in a new process, where no earlier test has advanced the name counter.
TEST_F(SceneLoading, NamesAreCountedOverTheRun) { QelTest::rerun_tests("SceneLoading.FreshRun", QelTest::gl_paths[0]); }

TEST_F(SceneLoading, TheTypeStatementChoosesTheKind) {
  add_file("a.scene", "type simple;");
  add_file("b.scene", "type zsorted;");
  add_file("c.scene", "type ordered;");
  add_file("d.scene", "type occluded;");
  // Each type keyword yields its own class; a dynamic_cast to the wrong kind would give null.
  EXPECT_NE(dynamic_cast<GL::SimpleScene *>(&resources.get<GL::Scene>("a.scene")), nullptr);
  EXPECT_NE(dynamic_cast<GL::ZSortedScene *>(&resources.get<GL::Scene>("b.scene")), nullptr);
  EXPECT_NE(dynamic_cast<GL::OrderedScene *>(&resources.get<GL::Scene>("c.scene")), nullptr);
  EXPECT_NE(dynamic_cast<GL::OccludedScene *>(&resources.get<GL::Scene>("d.scene")), nullptr);
  // One stored object answers both as a Renderable and as a Scene, so both lookups give the same
  // address.
  EXPECT_EQ(&resources.get<GL::Renderable>("d.scene"), &resources.get<GL::Scene>("d.scene"));
}

// A scene text and a part of the error message it must raise.
struct FailureCase {
  const char *text;
  const char *message;
};

const FailureCase failure_cases[] = {
    {"", "no store function"},
    {"type simple;\ntype ordered;\n", "bad.scene:2: std::logic_error (duplicate type statement)"},
    {"type Simple;\n", "bad.scene:1: Qel::key_error (\"Simple\")"},
    {"type simple;\nscene { };\n", "bad.scene:2: std::logic_error (no store function)"},
    {"object \"dot.object\";\ntype simple;\n", "bad.scene:1: Qel::DataFile::unknown_keyword (object)"},
};

TEST_F(SceneLoading, AFileWithoutOneTypeStatementFails) {
  for (const FailureCase &c : failure_cases) {
    // A fresh loader for each case, so one case's type statement cannot carry into the next.
    GL::Scene::GenericLoader loader(resources);
    const std::string message = error_of([&] {
      QelTest::load_text(loader, c.text, "bad.scene");
      // Storing is a separate step after reading; the empty text fails only here.
      loader.store_object(resources, "bad.scene");
    });
    // On a miss, the text and the full message are printed.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\n" << message;
  }
}

TEST_F(SceneLoading, ASceneNamedAgainIsAddedAgain) {
  // Both files name the probe twice; the ordered scene keeps both entries, the simple one only
  // one.
  add_file("twice.scene", "type ordered;\nscene \"probe.scene\";\nscene \"probe.scene\";\n");
  add_file("once.scene", "type simple;\nscene \"probe.scene\";\nscene \"probe.scene\";\n");
  QelTest::Target target(4, 4);
  GL::Renderer renderer;
  renderer.begin();
  // The tag is empty, and each render draws every kept member once, so the log shows how many
  // entries the scene holds.
  resources.get<GL::Scene>("twice.scene").render(renderer, {});
  EXPECT_EQ(log, (Log{"probe", "probe"}));
  // Cleared so the second scene's count starts from zero.
  log.clear();
  resources.get<GL::Scene>("once.scene").render(renderer, {});
  EXPECT_EQ(log, (Log{"probe"}));
  renderer.end();
}

TEST_F(SceneLoading, ASceneWithinItselfFailsAtItsStatement) {
  add_file("loop.scene", "type simple;\nscene \"loop.scene\";\n");
  add_file("ping.scene", "type simple;\nscene \"pong.scene\";\n");
  add_file("pong.scene", "type ordered;\n\nscene \"ping.scene\";\n");
  EXPECT_EQ(error_of([&] { resources.get<GL::Scene>("loop.scene"); }),
            "loop.scene:2: std::logic_error (scene \"loop.scene\" contains itself)");
  EXPECT_EQ(error_of([&] { resources.get<GL::Scene>("ping.scene"); }),
            "pong.scene:3: std::logic_error (scene \"ping.scene\" contains itself)\n"
            "ping.scene:2: Referenced here");
}

TEST_F(SceneLoading, NamedInstancesGoToTheContentMap) {
  GL::SimpleScene scene;
  GL::Scene::Loader::ContentMap content;
  // A plain loader over a given scene, with the collection and a content map; only object
  // statements that carry a name are entered in the map.
  GL::Scene::Loader loader(scene, &resources, &content);
  QelTest::load_text(loader, "object \"dot.object\" \"left\";\nobject \"dot.object\";\nobject \"dot.object\" \"left\";\n");
  // Of the three statements, the unnamed one is left out and the second "left" lands on the same
  // key, which leaves one entry.
  ASSERT_EQ(content.size(), 1u);
  EXPECT_NE(dynamic_cast<GL::ObjectInstance *>(content["left"]), nullptr);
}

TEST_F(SceneLoading, ContentStatementsNeedACollection) {
  GL::SimpleScene scene;
  // Without a collection, a statement that names another resource fails, and so does a type
  // statement in the generic loader; each message names the class involved.
  GL::Scene::Loader loader(scene, nullptr);
  const std::string message = error_of([&] { QelTest::load_text(loader, "scene \"probe.scene\";"); });
  EXPECT_NE(message.find("Scene"), std::string::npos) << message;
  GL::Scene::GenericLoader generic(nullptr);
  EXPECT_NE(error_of([&] { QelTest::load_text(generic, "type simple;"); }).find("SimpleScene"), std::string::npos);
}

TEST_F(SceneLoading, ACollectionFileStoresASceneBlockUnderItsNameAsItsKind) {
  // Read as a collection file, each named scene block becomes a scene of its type, stored under
  // the block's name.
  GL::Resources::Loader loader(resources);
  QelTest::load_text(loader,
                     "scene \"hall\" { type ordered; scene \"probe.scene\"; scene \"probe.scene\"; };\n"
                     "scene \"yard\" { type zsorted; };\n",
                     "stage.qdc");
  GL::Scene &hall = resources.get<GL::Scene>("hall");
  EXPECT_EQ(&resources.get<GL::OrderedScene>("hall"), &hall);
  EXPECT_EQ(&resources.get<GL::Renderable>("hall"), &hall);
  // Asked for as a class it is not, the lookup throws type_mismatch instead of returning another
  // kind.
  EXPECT_THROW(resources.get<GL::SimpleScene>("hall"), Qel::type_mismatch);
  EXPECT_NE(dynamic_cast<GL::ZSortedScene *>(&resources.get<GL::Scene>("yard")), nullptr);
  GL::Renderer renderer;
  renderer.begin();
  hall.render(renderer, {});
  renderer.end();
  // The ordered hall keeps both probe entries, so the probe draws twice.
  EXPECT_EQ(log, (Log{"probe", "probe"}));
}

const FailureCase collection_failure_cases[] = {
    {"scene \"bare\" { };\n", "stage.qdc:1: std::logic_error (no store function)"},
    {"\nscene \"bare\" { type simple; type ordered; };\n", "stage.qdc:2: std::logic_error (duplicate type statement)"},
    {"scene \"bare\" { type Simple; };\n", "stage.qdc:1: Qel::key_error (\"Simple\")"},
    {"scene \"bare\" { scene \"probe.scene\"; type simple; };\n",
     "stage.qdc:1: Qel::DataFile::unknown_keyword (scene)"},
};

TEST_F(SceneLoading, ASceneBlockOfACollectionFileWithoutOneTypeStatementFails) {
  for (const FailureCase &c : collection_failure_cases) {
    GL::Resources::Loader loader(resources);
    // Each case gets its own loader; the message must hold the expected file, line and error.
    const std::string message = error_of([&] { QelTest::load_text(loader, c.text, "stage.qdc"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\n" << message;
    // A failing block leaves nothing stored under its name.
    EXPECT_EQ(resources.find<GL::Scene>("bare"), nullptr) << c.text;
  }
}

}  // namespace

}  // namespace scene_loader_test
}  // namespace
