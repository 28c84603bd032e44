// The timeline's "animate": speeds, ends, stacking and its errors.
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_player.h"
#include "gl/materials/program_data.h"
#include "gl/render/animated_object.h"
#include "gl/render/object.h"
#include "gl/render/placeable.h"
#include "gl/render/view.h"
#include "tests/support/data_file_text.h"
#include "tests/demoscene/demo_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {
namespace animate_test {

using Qel::DemoScene::Demo;
using Qel::DemoScene::Sequencer;
using Qel::Time::Instant;

using QelTest::IdleView;
namespace {

// Two seconds from x = 0 to x = 2; the looping one takes eight seconds to x = 8.
const char walk[] = "keyframe { position 0 0 0; }; interval 2; keyframe { position 2 0 0; };";
const char spin[] = "looping true; keyframe { position 0 0 0; }; interval 8; keyframe { position 8 0 0; };";
// The uniform "glow" from 0 to 2 in two seconds.
const char glow[] =
    "keyframe { uniforms { uniform \"glow\" 0; }; }; interval 2; keyframe { uniforms { uniform \"glow\" 2; }; };";

// A demo publishing one placeable thing, "box", with animations to play on it.
struct AnimatedDemo : Demo {
  // A plain placeable, registered as "box".
  Qel::GL::Placeable box;
  const Qel::GL::Object shape;
  // Built from shape, so it must stay declared after shape, since members are constructed in
  // declaration order.
  Qel::GL::AnimatedObject figure{shape};
  // The clock reading the demo sees, in microseconds; tests advance it by hand between ticks.
  Instant now = 1000000;

  // The names put in things are what a target statement looks up. figure is stored through its
  // Placeable base, the type an animate target must have.
  AnimatedDemo(Qel::GL::View &view, Qel::DataFile::Collection &resources) : Demo(view, resources) {
    things["box"] = &box;
    things["figure"] = static_cast<Qel::GL::Placeable *>(&figure);
    set_clock([this] { return now; });
  }
  // Stops the animations on both members in the destructor body, while they still exist: they are
  // destroyed after this body runs, and the Demo base after them.
  ~AnimatedDemo() override {
    animation_player.stop(box);
    animation_player.stop(figure);
  }
};

// Members are built in order, so view and resources exist before demo takes them, and source
// outlives demo.
struct AnimateFixture : ::testing::Test {
  IdleView view;
  Qel::DataFile::Collection resources;
  Qel::DataFile::BuiltinSource source;
  AnimatedDemo demo{view, resources};

  AnimateFixture() {
    // Files ending in .anim load as Animation; the suffix is registered before any file is looked
    // up.
    resources.add_type<Qel::GL::Animation>().suffix(".anim");
    // sizeof counts the terminating zero, which is not part of the file.
    source.add_file("walk.anim", walk, sizeof walk - 1);
    source.add_file("spin.anim", spin, sizeof spin - 1);
    source.add_file("glow.anim", glow, sizeof glow - 1);
    resources.add_source(source);
  }
  // Loads the text as the demo's sequence under the name test.demo, which is the name that appears
  // in error locations.
  void load(const std::string &text) {
    Sequencer::Loader loader(demo.get_sequencer(), demo);
    QelTest::load_text(loader, text, "test.demo");
  }
  // Real time: the first frame at the demo's clock, then one after the given microseconds.
  void play_for(Instant microseconds) {
    demo.tick();
    demo.now += microseconds;
    demo.tick();
  }
  // The box's x position, read at index 12 of its matrix.
  float x() const { return demo.box.get_matrix()[12]; }
  unsigned playing() { return demo.get_animation_player().count_animations(demo.box); }
};

const char walk_over_4_beats[] =
    "segment 0 4 { animate { animation \"walk.anim\"; target \"box\"; }; };";

// At the default 120 beats per minute the 4-beat segment lasts two seconds. One second brings x to
// 1 and the next brings it to 2, where the segment ends and the animation is removed.
TEST_F(AnimateFixture, StretchesAnAnimationOverItsInterval) {
  load(walk_over_4_beats);
  // Speed 0.5: at 120 beats per minute, one second of wall time is half the animation.
  play_for(1000000);
  EXPECT_NEAR(x(), 1, 1e-5);
  demo.now += 1000000;
  demo.tick();
  EXPECT_NEAR(x(), 2, 1e-5);
  EXPECT_EQ(playing(), 0u);
}

// At 60 beats per minute the 4 beats take four seconds, so two seconds reach halfway, x = 1.
TEST_F(AnimateFixture, FollowsTheTempo) {
  load(walk_over_4_beats);
  demo.get_sequencer().set_beats_per_minute(60);
  // At 60 beats per minute the same two beats take two seconds.
  play_for(2000000);
  EXPECT_NEAR(x(), 1, 1e-5);
}

// At 120 beats per minute one second is two beats, so at one second per beat the loop has covered
// two of its eight seconds, giving x = 2. A second later, beat 4 ends the segment and stops it
// even though it loops.
TEST_F(AnimateFixture, PlaysALoopAtOneSecondPerBeatUntilItsEnd) {
  load("segment 0 4 { animate { animation \"spin.anim\"; target \"box\"; }; };");
  play_for(1000000);
  EXPECT_NEAR(x(), 2, 1e-5);
  EXPECT_EQ(playing(), 1u);
  demo.now += 1000000;
  demo.tick();
  EXPECT_EQ(playing(), 0u);
}

// An instant has no length, so its animation is started and stopped before any frame moves the
// box, which stays at x = 0.
TEST_F(AnimateFixture, StopsAnInstantBeforeThePlayerMovesIt) {
  load("instant 1 { animate { animation \"spin.anim\"; target \"box\"; }; };");
  play_for(1000000);
  EXPECT_EQ(playing(), 0u);
  EXPECT_EQ(x(), 0);
}

struct StackCase {
  const char *second;
  unsigned want;
};

// Each case gets a fresh fixture so that no animation is left over from the previous case; Run
// exists because a googletest Test cannot be built without a TestBody. Without stacked, the second
// animate replaces the first on box; with it, both play.
TEST_F(AnimateFixture, ReplacesOrStacksOnOneTarget) {
  const StackCase cases[] = {{"", 1}, {"stacked true;", 2}};
  for (const StackCase &c : cases) {
    struct Run : AnimateFixture {
      void TestBody() override {}
    } run;
    run.load(std::string("segment 0 4 { animate { animation \"walk.anim\"; target \"box\"; };") +
             " animate { animation \"spin.anim\"; target \"box\"; " + c.second + " }; };");
    run.play_for(100000);
    EXPECT_EQ(run.playing(), c.want) << c.second;
  }
}

struct ErrorCase {
  const char *text;
  const char *want;
};

TEST_F(AnimateFixture, NamesWhatIsMissing) {
  const ErrorCase cases[] = {
      {"segment 0 1 {\nanimate { animation \"walk.anim\"; };\n};", "test.demo:2: std::logic_error (null target)"},
      {"segment 0 1 {\nanimate { target \"box\"; };\n};", "test.demo:2: std::logic_error (null animation)"},
  };
  for (const ErrorCase &c : cases)
    EXPECT_EQ(QelTest::error_of([&] { load(c.text); }), c.want);
}

// "window" resolves to a view, so the lookup of a Placeable fails with a type mismatch naming both
// types.
TEST_F(AnimateFixture, RefusesAViewAsItsTarget) {
  const std::string error = QelTest::error_of([&] { load("segment 0 1 { animate { target \"window\"; }; };"); });
  EXPECT_NE(error.find("Qel::type_mismatch"), std::string::npos) << error;
  EXPECT_NE(error.find("Qel::GL::Placeable*"), std::string::npos) << error;
  EXPECT_NE(error.find("Qel::GL::View*"), std::string::npos) << error;
}

// The figure's stored value of "glow", or -1 without one.
float glow_of(const Qel::GL::AnimatedObject &object) {
  const Qel::GL::ProgramData &data = object.get_shader_data();
  const Qel::GL::ProgramData::TaggedUniform *record = data.find_uniform(Qel::GL::Tag("glow"));
  // find_uniform yields null when the object holds no value for the tag.
  if (!record)
    return -1;
  float value;
  // The value is copied out of the raw storage rather than read through a cast pointer.
  std::memcpy(&value, data.get_data(*record), sizeof value);
  return value;
}

// Two beats last one second at the default tempo, so the two-second animation runs at double speed
// and half a second reaches its midpoint, glow 1.
TEST_F(AnimateFixture, DrivesTheUniformsOfAnAnimatedObject) {
  load("segment 0 2 { animate { animation \"glow.anim\"; target \"figure\"; }; };");
  play_for(500000);
  EXPECT_NEAR(glow_of(demo.figure), 1, 1e-5);
}

}  // namespace

}  // namespace animate_test
}  // namespace
