// The demo: its clock, its named things and the animation action.
#include "core/except.h"
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "gl/animation/animation.h"
#include "gl/render/placeable.h"
#include "gl/render/view.h"
#include "tests/demoscene/recording_action.h"
#include "tests/support/data_file_text.h"
#include "tests/demoscene/demo_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qel::DemoScene {
class Stage;
}

namespace {
namespace demo_test {

using Qel::DemoScene::Demo;
using Qel::Time::Duration;
using Qel::Time::Instant;
using QelTest::RecordingAction;

using QelTest::IdleView;
using QelTest::expect_error;
namespace {

// A demo on a clock the test sets, with one recorded entry so that the schedule lasts.
struct DemoFixture : ::testing::Test {
  IdleView view;
  Qel::DataFile::Collection resources;
  Demo demo{view, resources};
  Instant now = 1000000;
  std::vector<std::string> log;
  RecordingAction action{"A", log};
  unsigned finished = 0;

  DemoFixture() {
    demo.set_clock([this] { return now; });
    demo.signal_finished.connect([this] { ++finished; });
  }
  float beat() { return demo.get_sequencer().get_current_beat(); }
  void tick_at(Instant time) {
    now = time;
    demo.tick();
  }
};

TEST_F(DemoFixture, StepsAFixedIntervalPerFrameAfterAFirstFrameOfZero) {
  demo.get_sequencer().add_action(action, 0, 100);
  demo.set_fixed_fps(60);
  tick_at(1000000);
  EXPECT_EQ(beat(), 0);
  // 1000000 / 60 truncates to 16666 microseconds.
  EXPECT_EQ(demo.get_next_frame_time(), 1016666);
  // The wall clock does not matter.
  tick_at(1000001);
  EXPECT_EQ(beat(), 0.033332f);  // 16666 / 500000
  EXPECT_EQ(demo.get_next_frame_time(), 1016667);
  tick_at(5000000);
  EXPECT_FLOAT_EQ(beat(), 2 * 0.033332f);
  for (int frame = 3; frame <= 30; ++frame)
    tick_at(5000000 + frame);
  EXPECT_NEAR(beat(), 30 * 0.033332, 1e-5);
}

TEST_F(DemoFixture, FollowsTheWallClockInRealTime) {
  demo.get_sequencer().add_action(action, 0, 100);
  tick_at(1000000);
  EXPECT_EQ(beat(), 0);
  EXPECT_EQ(demo.get_next_frame_time(), 0);
  tick_at(1020000);
  EXPECT_EQ(beat(), 0.04f);  // 20000 / 500000
  // A clock set back stops the show for that frame instead of running it backwards.
  tick_at(1010000);
  EXPECT_EQ(beat(), 0.04f);
  tick_at(1020000);
  EXPECT_EQ(beat(), 0.06f);  // 0.04 + 10000 / 500000
}

TEST_F(DemoFixture, RejectsAFrameRateWithoutAWholeMicrosecondFrame) {
  const float bad[] = {0, -60, std::nanf(""), std::numeric_limits<float>::infinity(), 1000001, 1e-30f};
  for (float fps : bad)
    expect_error<std::invalid_argument>([&] { demo.set_fixed_fps(fps); }, "Demo::set_fixed_fps");
  demo.set_fixed_fps(1000000);
  tick_at(1000000);
  EXPECT_EQ(demo.get_next_frame_time(), 1000001);
}

TEST_F(DemoFixture, KeepsTheClockRunningOnceTheScheduleIsExhausted) {
  demo.get_sequencer().add_action(action, 0, 0.5f);
  demo.set_fixed_fps(60);
  for (int frame = 0; frame <= 15; ++frame)
    tick_at(1000000 + frame * 16666);
  EXPECT_EQ(finished, 0u);
  // Frame 16 passes beat 0.5: the end's own update and the frame's both report the end.
  tick_at(2000000);
  EXPECT_EQ(finished, 2u);
  EXPECT_EQ(log.back(), "A end 0.5");
  const float reached = beat();
  log.clear();
  tick_at(3000000);
  tick_at(4000000);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(finished, 2u);
  EXPECT_EQ(beat(), reached);
  EXPECT_EQ(demo.get_next_frame_time(), 4016666);
}

struct SeekCase {
  float bpm;
  Duration time;
  float want;
};

// Python, every step rounded to a float as the demo computes: bpm = 60000000 / beat
// duration; beat = trunc(bpm * time) / 60000000. The exact time / beat duration differs
// (2.57201458 for 125, 22.1667069 for 133, 0.999999 for 60).
const SeekCase seek_cases[] = {
    {120, 8000000, 16},
    {125, 1234567, 2.57201457f},
    {133, 10000000, 22.166708f},
    {174.5f, 3333333, 9.69445896f},
    {60, 999999, 0.999998987f},
};

TEST(Demo, SeeksToTheBeatOfATime) {
  for (const SeekCase &c : seek_cases) {
    IdleView view;
    Qel::DataFile::Collection resources;
    Demo demo(view, resources);
    demo.get_sequencer().set_beats_per_minute(c.bpm);
    demo.seek(c.time);
    EXPECT_EQ(demo.get_sequencer().get_current_beat(), c.want) << c.bpm << " bpm, " << c.time << " us";
  }
}

TEST_F(DemoFixture, ReplaysUpToASeekOnTheFirstFrame) {
  demo.get_sequencer().add_action(action, 1, 2);
  demo.seek(1500000);
  EXPECT_EQ(beat(), 3);
  expect_error<std::logic_error>([&] { demo.seek(1000000); }, "Sequencer::seek");
  tick_at(1000000);
  EXPECT_EQ(log, (std::vector<std::string>{"A start 1 1", "A beat 1", "A tick 1 0", "A beat 2", "A tick 2 1",
                                           "A end 2"}));
}

TEST_F(DemoFixture, HandsOutThingsOnlyAsTheirOwnType) {
  EXPECT_EQ(demo.get_thing<Qel::GL::View>("window"), &view);
  expect_error<Qel::type_mismatch>([&] { demo.get_thing<Qel::DemoScene::Stage>("window"); },
                                   "expected: Qel::DemoScene::Stage*\nactual: Qel::GL::View*");
  // Not even as the derived class it really is.
  expect_error<Qel::type_mismatch>([&] { demo.get_thing<IdleView>("window"); },
                                   "expected: QelTest::IdleView*\nactual: Qel::GL::View*");
  expect_error<Qel::key_error>([&] { demo.get_thing<Qel::GL::View>("main_stage"); }, "\"main_stage\"");
}

// Straight along x from 0 to 2000000 in two seconds: x reads as microseconds played.
std::unique_ptr<Qel::GL::Animation> stopwatch() {
  auto animation = std::make_unique<Qel::GL::Animation>();
  Qel::GL::Animation::Loader loader(*animation);
  QelTest::load_text(loader, "keyframe { position 0 0 0; }; interval 2; keyframe { position 2000000 0 0; };",
                     "stopwatch.anim");
  return animation;
}

struct AnimationCase {
  float delta;
  double want;  // microseconds
};

// delta * 1000000 rounded to a float, then truncated (Python): 0.7 gives 700000 where the
// double product 699999.988 would truncate to 699999; 1/3 gives 333333.344, so 333333.
const AnimationCase animation_cases[] = {{0.7f, 700000}, {0.033334f, 33334}, {1.0f / 3, 333333}, {0, 0}};

TEST(DemoAnimationAction, AdvancesThePlayerBySecondsPerBeat) {
  for (const AnimationCase &c : animation_cases) {
    const auto animation = stopwatch();
    Qel::GL::Placeable thing;
    Qel::GL::AnimationPlayer player;
    player.play(thing, *animation);
    Demo::AnimationAction action(player);
    action.validate();
    action.tick(3, c.delta);
    EXPECT_NEAR(thing.get_matrix()[12], c.want, 0.25) << c.delta;
  }
}

TEST_F(DemoFixture, DrivesItsAnimationPlayerEveryFrame) {
  const auto animation = stopwatch();
  Qel::GL::Placeable thing;
  demo.get_animation_player().play(thing, *animation);
  demo.get_sequencer().add_action(action, 0, 100);
  demo.set_fixed_fps(60);
  // The sequencer's start ticks its permanent actions from beat -1 to 0: one second.
  tick_at(1000000);
  EXPECT_NEAR(thing.get_matrix()[12], 1000000, 0.25);
  tick_at(1016666);
  EXPECT_NEAR(thing.get_matrix()[12], 1000000 + 33332, 0.25);
  demo.get_animation_player().stop(thing);
}

}  // namespace

}  // namespace demo_test
}  // namespace
