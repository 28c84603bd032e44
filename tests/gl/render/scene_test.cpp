// Simple, ordered and depth-sorted scenes: membership, culling and drawing order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "tests/gl/render/scene_helpers.h"

namespace {
namespace scene_test {

namespace GL = Qel::GL;
using QelTest::Log;

namespace {

struct Kind {
  const char *name;
  std::function<std::unique_ptr<GL::Scene>()> make;
};

const Kind kinds[] = {
    {"simple", [] { return std::make_unique<GL::SimpleScene>(); }},
    {"ordered", [] { return std::make_unique<GL::OrderedScene>(); }},
    {"zsorted", [] { return std::make_unique<GL::ZSortedScene>(); }},
};

class Scenes: public QelTest::SceneTest { };

TEST_F(Scenes, AMemberAddedTwiceIsDrawnOnceExceptInAnOrderedScene) {
  const Log want[] = {{"a"}, {"a", "a"}, {"a"}};
  for (unsigned k = 0; k < 3; ++k) {
    auto scene = kinds[k].make();
    scene->add(probes[0]);
    scene->add(probes[0]);
    EXPECT_EQ(render(*scene, nullptr), want[k]) << kinds[k].name;
    EXPECT_EQ(render(*scene, &camera), want[k]) << kinds[k].name << " with a camera";
  }
}

TEST_F(Scenes, RemovingAStrangerChangesNothingAndRemovingAMemberRemovesEveryOccurrence) {
  for (const Kind &kind : kinds) {
    auto scene = kind.make();
    scene->add(probes[1]);
    scene->add(probes[0]);
    scene->add(probes[1]);
    const Log before = render(*scene, nullptr);
    scene->remove(probes[2]);
    EXPECT_EQ(render(*scene, nullptr), before) << kind.name;
    scene->remove(probes[1]);
    EXPECT_EQ(render(*scene, nullptr), Log{"a"}) << kind.name;
  }
}

// Without a camera nothing is culled, not even members far behind the viewpoint, and
// nothing is sorted: the content order is address order but for the ordered scene.
TEST_F(Scenes, WithoutACameraEveryMemberIsDrawnInContentOrder) {
  probes[0].place_ahead(-50, 1);
  probes[2].place_ahead(5, 1);
  probes[3].place_ahead(2, 1);
  const Log want[] = {{"a", "b", "c", "d"}, {"d", "b", "c", "a"}, {"a", "b", "c", "d"}};
  for (unsigned k = 0; k < 3; ++k) {
    auto scene = kinds[k].make();
    for (unsigned i : {3, 1, 2, 0})
      scene->add(probes[i]);
    EXPECT_EQ(render(*scene, nullptr), want[k]) << kinds[k].name;
  }
}

TEST_F(Scenes, WithACameraMembersOutsideTheFrustumAreNotDrawn) {
  probes[0].place_ahead(-50, 1);  // behind the camera
  probes[1].place_ahead(20, 1);   // past the far plane at 10
  probes[2].place_ahead(10.5f, 1);  // reaches over the far plane
  for (const Kind &kind : kinds) {
    auto scene = kind.make();
    for (auto &probe : probes)
      scene->add(probe);
    EXPECT_EQ(render(*scene, &camera), (Log{"c", "d"})) << kind.name;
  }
}

TEST_F(Scenes, SettingUpAndFinishingAFrameReachEveryMemberInContentOrder) {
  const Log want[] = {{"setup a", "setup c", "finish a", "finish c"},
                      {"setup c", "setup a", "setup c", "finish c", "finish a", "finish c"},
                      {"setup a", "setup c", "finish a", "finish c"}};
  for (unsigned k = 0; k < 3; ++k) {
    auto scene = kinds[k].make();
    scene->add(probes[2]);
    scene->add(probes[0]);
    scene->add(probes[2]);
    log.clear();
    scene->setup_frame(renderer);
    scene->finish_frame();
    EXPECT_EQ(log, want[k]) << kinds[k].name;
  }
}

struct PlacingCase {
  const char *what;
  std::function<void(GL::OrderedScene &, std::vector<QelTest::Probe> &)> place;
  Log want;
};

// The scene holds a, b, a before each case.
const PlacingCase placing_cases[] = {
    {"prepend", [](GL::OrderedScene &s, auto &p) { s.prepend(p[3]); }, {"d", "a", "b", "a"}},
    {"insert at 0", [](GL::OrderedScene &s, auto &p) { s.insert(0, p[3]); }, {"d", "a", "b", "a"}},
    {"insert at 2", [](GL::OrderedScene &s, auto &p) { s.insert(2, p[3]); }, {"a", "b", "d", "a"}},
    {"insert at 3", [](GL::OrderedScene &s, auto &p) { s.insert(3, p[3]); }, {"a", "b", "a", "d"}},
    {"insert past the end", [](GL::OrderedScene &s, auto &p) { s.insert(99, p[3]); }, {"a", "b", "a", "d"}},
    {"before b", [](GL::OrderedScene &s, auto &p) { s.insert_before(p[1], p[3]); }, {"a", "d", "b", "a"}},
    {"before the first a", [](GL::OrderedScene &s, auto &p) { s.insert_before(p[0], p[3]); }, {"d", "a", "b", "a"}},
    {"before a stranger", [](GL::OrderedScene &s, auto &p) { s.insert_before(p[2], p[3]); }, {"a", "b", "a", "d"}},
    {"a member again", [](GL::OrderedScene &s, auto &p) { s.insert(1, p[0]); }, {"a", "a", "b", "a"}},
};

TEST_F(Scenes, AnOrderedSceneDrawsInTheOrderMembersWerePlacedIn) {
  for (const PlacingCase &c : placing_cases) {
    GL::OrderedScene scene;
    scene.add(probes[0]);
    scene.add(probes[1]);
    scene.add(probes[0]);
    c.place(scene, probes);
    EXPECT_EQ(render(scene, &camera), c.want) << c.what;
  }
}

class ZSorted: public QelTest::SceneTest {
protected:
  // a and b as in the cases below, c and d far off to the side.
  GL::ZSortedScene scene;

  void add_all() {
    for (auto &probe : probes)
      scene.add(probe);
  }
};

struct SortCase {
  const char *what;
  GL::SortOrder order;
  GL::DepthReference reference;
  Log want;
};

// a: centre 4 ahead, radius 0.5, so its near side is at 3.5 and its far side at 4.5.
// b: centre 3.8 ahead, radius 1: near side 2.8, far side 4.8.
const SortCase sort_cases[] = {
    {"defaults: far sides 4.8, 4.5", GL::BACK_TO_FRONT, GL::DepthReference::FURTHEST, {"b", "a"}},
    {"back to front by centre: 4, 3.8", GL::BACK_TO_FRONT, GL::DepthReference::CENTER, {"a", "b"}},
    {"back to front by near side: 3.5, 2.8", GL::BACK_TO_FRONT, GL::DepthReference::NEAREST, {"a", "b"}},
    {"front to back by far side: 4.5, 4.8", GL::FRONT_TO_BACK, GL::DepthReference::FURTHEST, {"a", "b"}},
    {"front to back by centre: 3.8, 4", GL::FRONT_TO_BACK, GL::DepthReference::CENTER, {"b", "a"}},
    {"front to back by near side: 2.8, 3.5", GL::FRONT_TO_BACK, GL::DepthReference::NEAREST, {"b", "a"}},
};

TEST_F(ZSorted, SortsByTheChosenPointOfEachSphereInTheChosenDirection) {
  probes[0].place_ahead(4, 0.5f);
  probes[1].place_ahead(3.8f, 1);
  scene.add(probes[0]);
  scene.add(probes[1]);
  for (const SortCase &c : sort_cases) {
    scene.set_order(c.order);
    scene.set_reference(c.reference);
    EXPECT_EQ(render(scene, &camera), c.want) << c.what;
  }
}

TEST_F(ZSorted, TheDepthIsMeasuredAlongTheCamerasLookDirectionFromItsPosition) {
  // Looking along +x from (0, 0, 5): depth is x.
  camera.set_position({0, 0, 5});
  camera.set_look_direction({1, 0, 0});
  probes[0].matrix = GL::Matrix::translation({3, 1, 5});
  probes[0].sphere = Qel::Geometry::BoundingSphere({1, 0, 0}, 0.5f);  // far side at 4.5
  probes[1].matrix = GL::Matrix::translation({2, -1, 5});
  probes[1].sphere = Qel::Geometry::BoundingSphere({0, 0, 0}, 2);  // far side at 4
  probes[2].matrix = GL::Matrix::translation({6, 0, 5});
  probes[2].sphere = Qel::Geometry::BoundingSphere({-3, 0, 0}, 0.1f);  // far side at 3.1
  for (unsigned i = 0; i < 3; ++i)
    scene.add(probes[i]);
  EXPECT_EQ(render(scene, &camera), (Log{"a", "b", "c"}));
}

// Back to front, the key is minus the depth: b without a sphere sorts by its origin, 2
// ahead (key -2); a without a matrix has key 0; c's origin is 1 behind the camera (key 1),
// and without a sphere it is never culled.
TEST_F(ZSorted, AMemberWithoutMatrixSortsWithKeyZeroAndOneWithoutSphereByItsOrigin) {
  probes[1].matrix = GL::Matrix::translation({0, 0, -2});
  probes[2].matrix = GL::Matrix::translation({0, 0, 1});
  probes[3].matrix = GL::Matrix::translation({0, 0, -3});
  probes[3].sphere = Qel::Geometry::BoundingSphere();  // empty: as none
  add_all();
  EXPECT_EQ(render(scene, &camera), (Log{"d", "b", "a", "c"}));
}

TEST_F(ZSorted, EqualKeysKeepThePreviousFramesOrderStartingFromAddressOrder) {
  for (unsigned i : {2, 0, 3, 1})
    probes[i].place_ahead(3, 1);
  for (unsigned i : {2, 0, 3, 1})
    scene.add(probes[i]);
  EXPECT_EQ(render(scene, &camera), (Log{"a", "b", "c", "d"}));
  probes[0].place_ahead(1, 1);
  probes[3].place_ahead(5, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"d", "b", "c", "a"}));
  probes[0].place_ahead(3, 1);
  probes[3].place_ahead(3, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"d", "b", "c", "a"}));
}

TEST_F(ZSorted, TwoCamerasKeepTheirOwnOrders) {
  GL::Camera back;
  back.set_look_direction({0, 0, 1});
  probes[0].place_ahead(2, 0.5f);
  probes[1].place_ahead(-2, 0.5f);
  probes[2].place_ahead(3, 0.5f);
  probes[3].place_ahead(-3, 0.5f);
  add_all();
  EXPECT_EQ(render(scene, &camera), (Log{"c", "a"}));
  EXPECT_EQ(render(scene, &back), (Log{"d", "b"}));
  // Equal keys from now on: each camera keeps its own last order, the culled members
  // where compaction left them.
  for (auto &probe : probes)
    probe.matrix = GL::Matrix();
  for (auto &probe : probes)
    probe.sphere.reset();
  EXPECT_EQ(render(scene, &camera), (Log{"c", "a", "b", "d"}));
  EXPECT_EQ(render(scene, &back), (Log{"d", "b", "c", "a"}));
}

TEST_F(ZSorted, AMemberAddedLaterJoinsEveryCamerasList) {
  GL::Camera other;
  for (unsigned i = 0; i < 3; ++i)
    probes[i].place_ahead(static_cast<float>(i + 2), 0.5f);
  scene.add(probes[0]);
  scene.add(probes[1]);
  EXPECT_EQ(render(scene, &camera), (Log{"b", "a"}));
  EXPECT_EQ(render(scene, &other), (Log{"b", "a"}));
  scene.add(probes[2]);
  scene.add(probes[2]);
  EXPECT_EQ(render(scene, &camera), (Log{"c", "b", "a"}));
  EXPECT_EQ(render(scene, &other), (Log{"c", "b", "a"}));
}

TEST_F(ZSorted, AfterARemovalEveryCameraStartsAgainFromAddressOrder) {
  for (auto &probe : probes)
    probe.place_ahead(3, 1);
  add_all();
  probes[0].place_ahead(2, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"b", "c", "d", "a"}));
  probes[0].place_ahead(3, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"b", "c", "d", "a"}));
  scene.remove(probes[2]);
  EXPECT_EQ(render(scene, &camera), (Log{"a", "b", "d"}));
}

// a leaves the frustum and comes back with the same key as the others: it takes its
// place from where the list left it, behind the members that stayed.
TEST_F(ZSorted, ACulledMemberComesBackFromThePlaceItHoldsInTheList) {
  for (auto &probe : probes)
    probe.place_ahead(3, 1);
  add_all();
  EXPECT_EQ(render(scene, &camera), (Log{"a", "b", "c", "d"}));
  probes[0].place_ahead(-20, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"b", "c", "d"}));
  probes[0].place_ahead(3, 1);
  EXPECT_EQ(render(scene, &camera), (Log{"b", "c", "d", "a"}));
}

TEST_F(ZSorted, AnEmptySceneDrawsNothing) {
  EXPECT_EQ(render(scene, &camera), Log{});
  EXPECT_EQ(render(scene, nullptr), Log{});
}

}  // namespace

}  // namespace scene_test
}  // namespace
