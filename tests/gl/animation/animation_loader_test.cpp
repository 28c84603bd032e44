// Animations read from data files.
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "tests/gl/animation/animation_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace animation_loader_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;
using testing::HasSubstr;
using Duration = Qel::Time::Duration;

namespace {

// Three keyframes at x = 0, 3 and 6, and two armatures with an identical single link. Each test
// builds a fresh Fixture, so nothing loaded carries over from one test to the next.
struct Fixture {
  QelTest::AnimationCollection c;
  Fixture() {
    c.add_file("a.kframe", "position 0 0 0;");
    c.add_file("b.kframe", "position 3 0 0;");
    c.add_file("c.kframe", "position 6 0 0;");
    c.add_file("arm.arma", "link \"bone\" { };");
    c.add_file("other.arma", "link \"bone\" { };");
  }
};

// Lists the time of every timed entry, control entries included, in the animation's order.
std::vector<Duration> times(const Animation &a) {
  std::vector<Duration> t;
  for (const Animation::TimedKeyFrame &k : a.get_keyframes())
    t.push_back(k.time);
  return t;
}

std::vector<bool> controls(const Animation &a) {
  std::vector<bool> c;
  for (const Animation::TimedKeyFrame &k : a.get_keyframes())
    c.push_back(k.control);
  return c;
}

}  // namespace

// Interval values are seconds that add up into microsecond Durations: 0.25 gives 250000, and a
// further 2 gives 2250000.
TEST(AnimationLoader, IntervalsAdvanceTheTime) {
  const struct {
    const char *text;
    std::vector<Duration> want;
  } cases[] = {
      {"keyframe \"a.kframe\"; interval 1; keyframe \"b.kframe\";", {0, 1000000}},
      {"keyframe \"a.kframe\"; interval 0.25; keyframe \"b.kframe\"; interval 2; keyframe \"c.kframe\";",
       {0, 250000, 2250000}},
  };
  for (const auto &k : cases) {
    Fixture f;
    Animation a;
    Animation::Loader loader(a, f.c.collection);
    load_text(loader, k.text, "walk.anim");
    EXPECT_EQ(times(a), k.want) << k.text;
    // A keyframe named by file is the collection's own object, which is why the entry is marked as
    // not owned.
    EXPECT_EQ(a.get_keyframes()[0].keyframe, &f.c.collection.get<KeyFrame>("a.kframe"));
    EXPECT_FALSE(a.get_keyframes()[1].owned);
    EXPECT_EQ(a.get_n_transform_curves(), 1u) << "curves built at the end";
  }
}

TEST(AnimationLoader, SlopesAddOwnedControlEntries) {
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  load_text(loader, "keyframe \"a.kframe\"; slopes 0 0; interval 1; keyframe \"b.kframe\"; interval 1;"
                    "keyframe \"c.kframe\";", "walk.anim");
  // Once slopes are given, each segment gets two owned control entries, including the segment from
  // b to c, which has no slopes statement of its own. Three keyframes therefore give seven
  // entries.
  EXPECT_EQ(controls(a), (std::vector<bool>{false, true, true, false, true, true, false}));
  EXPECT_TRUE(a.get_keyframes()[1].owned && a.get_keyframes()[2].owned);
  // The first segment ends with slope 0, so the next starts with it: its first derived
  // control keyframe sits on b, its second two thirds of the way to c.
  EXPECT_EQ(a.get_keyframes()[4].keyframe->get_transform().get_position().x, 3.0f);
  EXPECT_FLOAT_EQ(a.get_keyframes()[5].keyframe->get_transform().get_position().x, 5.0f);
  // The derived control keyframe has every component of its transform set.
  EXPECT_EQ(a.get_keyframes()[5].keyframe->get_transform().get_mask(), unsigned(Transform::ALL));
}

TEST(AnimationLoader, SlopesBeforeTheFirstKeyframeShapeTheSecond) {
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  load_text(loader, "slopes 2 0; keyframe \"a.kframe\"; interval 1; keyframe \"b.kframe\";", "walk.anim");
  // A slopes statement that comes before any keyframe still yields the control pair for the first
  // segment.
  EXPECT_EQ(controls(a), (std::vector<bool>{false, true, true, false}));
  // Start slope 0 (the first slope pair's end), end slope 1.
  EXPECT_EQ(a.get_keyframes()[1].keyframe->get_transform().get_position().x, 0.0f);
  EXPECT_FLOAT_EQ(a.get_keyframes()[2].keyframe->get_transform().get_position().x, 2.0f);
}

TEST(AnimationLoader, SlopesAndControlKeyframesDoNotMix) {
  const char *const cases[] = {
      "keyframe \"a.kframe\"; control_keyframe \"b.kframe\"; slopes 1 1; keyframe \"c.kframe\";",
      "keyframe \"a.kframe\"; slopes 1 1; control_keyframe \"b.kframe\"; keyframe \"c.kframe\";",
  };
  for (const char *text : cases) {
    Fixture f;
    Animation a;
    Animation::Loader loader(a, f.c.collection);
    const std::string error = error_of([&] { load_text(loader, text, "walk.anim"); });
    // Both orders are rejected, whether the control keyframe comes before the slopes statement or
    // after it.
    EXPECT_THAT(error, HasSubstr("can't use both slopes and control keyframes in same segment")) << text;
  }
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  // A control keyframe with no plain keyframe before it is refused by Animation::add_keyframe.
  EXPECT_THAT(error_of([&] { load_text(loader, "control_keyframe \"a.kframe\";", "walk.anim"); }),
              HasSubstr("Animation::add_keyframe"));
}

TEST(AnimationLoader, InlineKeyframesAreNumberedByEntry) {
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  load_text(loader, "keyframe \"a.kframe\"; interval 1; keyframe \"b.kframe\"; interval 1;"
                    "keyframe { position 1 2 3; pose { armature \"arm.arma\"; }; };", "anims/walk.anim");
  ASSERT_EQ(a.get_keyframes().size(), 3u);
  EXPECT_TRUE(a.get_keyframes()[2].owned);
  // An inline keyframe is named after its entry index in the file, which is 2 here, and without
  // the "anims/" directory, so its nested pose is named "walk.anim: 2.kframe.pose".
  const Pose &pose = f.c.collection.get<Pose>("walk.anim: 2.kframe.pose");
  EXPECT_EQ(a.get_keyframes()[2].keyframe->get_pose(), &pose);
  // The armature named inside the inline pose becomes the animation's armature.
  EXPECT_EQ(a.get_armature(), &f.c.collection.get<Armature>("arm.arma"));
}

// Without a collection, inline keyframes and events still load, but any statement that names
// another file fails. The error names no_collection and the animation class.
TEST(AnimationLoader, WithoutACollection) {
  Animation a;
  Animation::Loader loader(a);
  load_text(loader, "keyframe { position 0 0 0; }; interval 1; keyframe { scaling 2; }; event \"x\" 1 2;",
            "walk.anim");
  EXPECT_EQ(a.get_keyframes().size(), 2u);
  ASSERT_EQ(a.get_events().size(), 1u);
  EXPECT_EQ(a.get_events()[0].time, 1000000);
  for (const char *text : {"armature \"arm.arma\";", "keyframe \"a.kframe\";"}) {
    Animation b;
    Animation::Loader bare(b);
    const std::string error = error_of([&] { load_text(bare, text, "walk.anim"); });
    EXPECT_THAT(error, HasSubstr("no_collection")) << text;
    EXPECT_THAT(error, HasSubstr("Qel::GL::Animation")) << text;
  }
}

TEST(AnimationLoader, EventsKeepStatementOrder) {
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  // Each event takes the time at its statement. "interval -1.5" steps back from 2 s to 0.5 s, and
  // the events keep statement order even though their times are then out of order.
  load_text(loader, "keyframe \"a.kframe\"; interval 2; event \"two\" 7; interval -1.5; event \"half\" 0.5;"
                    "event \"vec\" 1 2 3; event \"plain\"; looping true;", "walk.anim");
  const std::vector<Animation::Event> &e = a.get_events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].name, "two");
  EXPECT_EQ(e[0].time, 2000000);
  // The value's type follows the arguments: one integer, one float, three numbers as a vector, or
  // nothing at all.
  EXPECT_EQ(e[0].value.value<int>(), 7);
  EXPECT_EQ(e[1].time, 500000);
  EXPECT_EQ(e[1].value.value<float>(), 0.5f);
  using Vector3 = Qel::LinAl::Vector<float, 3>;
  EXPECT_EQ(e[2].value.value<Vector3>(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(e[3].value.check_type<int>());
  EXPECT_TRUE(a.is_looping());
}

TEST(AnimationLoader, ArmatureIsChecked) {
  Fixture f;
  Animation a;
  Animation::Loader loader(a, f.c.collection);
  const std::string error = error_of([&] {
    load_text(loader, "keyframe { pose { armature \"arm.arma\"; }; }; armature \"other.arma\";", "walk.anim");
  });
  // The armature from the inline pose has already been set, so set_armature rejects "other.arma"
  // and the first armature stays.
  EXPECT_THAT(error, HasSubstr("Animation::set_armature"));
  EXPECT_EQ(a.get_armature(), &f.c.collection.get<Armature>("arm.arma"));
}

TEST(AnimationLoader, CollectionLoadsAnimFiles) {
  Fixture f;
  f.c.add_file("walk.anim", "keyframe \"a.kframe\"; interval 1; keyframe \"c.kframe\";");
  const Animation &a = f.c.collection.get<Animation>("walk.anim");
  // The ".anim" suffix makes the collection load the file as an Animation. The duration is one
  // interval, 1000000 microseconds.
  EXPECT_EQ(a.get_duration(), 1000000);
  Animation::Iterator i(a);
  i += 500000;
  // Halfway between x = 0 and x = 6, element 12 of the matrix holds the interpolated x of 3.
  EXPECT_NEAR(i.get_matrix()[12], 3.0f, 1e-6);
}

}  // namespace animation_loader_test
}  // namespace
