// The parameter actions: their smoothstep from the member's value at the start, their
// units, and what their loader refuses.
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "production/parameter_actions.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace parameter_action_test {

using Angle = Qel::Geometry::Angle<float>;
using Vector2 = Qel::LinAl::Vector<float, 2>;

namespace {

// The effects as the main stage publishes them, on a screen without GL.
struct EffectStage : Qel::DemoScene::Stage {
  // screen is declared first because each effect takes its address, and members are built in
  // declaration order.
  ScreenState screen;
  Vortex vortex{&screen};
  Sphere sphere{&screen};
  TwisterBars twister_bars{&screen};

  void add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) override {
    things[prefix + "vortex"] = &vortex;
    things[prefix + "twisterbars"] = &twister_bars;
    things[prefix + "screen"] = &screen;
    things[prefix + "sphere"] = &sphere;
  }
  std::unique_ptr<Qel::GL::Renderable> create_pipeline(Qel::GL::View &) override { return nullptr; }
};

struct ParameterFixture : ::testing::Test {
  QelTest::IdleView view;
  Qel::DataFile::Collection resources;
  EffectStage stage;
  Qel::DemoScene::Demo demo{view, resources};

  ParameterFixture() {
    register_effect_actions(demo.get_sequencer());
    demo.add_stage("main_stage", stage);
  }
  // Runs a loader of the whole timeline under the name test.demo, so errors read test.demo:N; a
  // load that throws nothing gives no error.
  std::string load(const std::string &text) {
    return QelTest::error_of([&] {
      Qel::DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
      QelTest::load_text(loader, text, "test.demo");
    });
  }
  // Plays the loaded timeline to the beat.
  void play_to(float beat) { demo.get_sequencer().update(beat); }
  // Loads one action's block on its own, outside any segment, so the test calls start, tick and
  // end itself.
  template <typename A>
  void read(A &action, const std::string &text) {
    typename A::Loader loader(action, demo);
    QelTest::load_text(loader, text);
  }
};

TEST_F(ParameterFixture, MovesTheMemberAlongASmoothstep) {
  // The empty segment from 0 to 20 spans every beat played here.
  ASSERT_EQ(load("segment 8 12 { sphere_radius { target \"main_stage.sphere\"; end_value 10; }; };\n"
                 "segment 0 20 { };"),
            "no error");
  demo.get_sequencer().start();
  play_to(8);
  // At the segment's first beat the radius is still the sphere's own 35, the value the smoothstep
  // starts from.
  EXPECT_EQ(stage.sphere.radius, 35.0f);
  // 35 × (1 − 0.15625) + 10 × 0.15625.
  play_to(9);
  EXPECT_EQ(stage.sphere.radius, 31.09375f);
  play_to(10);
  // Beat 10 is r 0.5 with smoothstep 0.5, giving (35 + 10) / 2; at 13, past the end, the end value
  // stays.
  EXPECT_EQ(stage.sphere.radius, 22.5f);
  play_to(12);
  EXPECT_EQ(stage.sphere.radius, 10.0f);
  play_to(13);
  EXPECT_EQ(stage.sphere.radius, 10.0f);
}

struct AngleCase {
  const char *text;
  float want;
};

// Degrees over 57.29577951308232, rounded to float.
const AngleCase angle_cases[] = {
    {"end_value 90;", 1.57079637f},
    {"end_value -180;", -3.14159274f},
    {"end_value 540;", 9.42477798f},
    {"end_value 3;", 0.0523598790f},
};

TEST_F(ParameterFixture, TakesAnglesInDegrees) {
  for (const AngleCase &c : angle_cases) {
    VortexSpeed action;
    read(action, std::string("target \"main_stage.vortex\"; ") + c.text);
    // EXPECT_EQ asks for the exact float; -180 and 540 show that values are neither wrapped nor
    // clamped to one turn.
    EXPECT_EQ(action.end_value.radians(), c.want) << c.text;
  }
}

TEST_F(ParameterFixture, MovesAnglesWithoutWrapping) {
  VortexSpeed action;
  read(action, "target \"main_stage.vortex\"; end_value 540;");
  // Over 2 beats, beat 1 is r 0.5; from the speed's 0 at start that gives half of 3π, where a wrap
  // of 540° to 180° would give π/2.
  action.start(0, 2);
  action.tick(1, 1);
  EXPECT_FLOAT_EQ(stage.vortex.speed.radians(), 1.5f * 3.14159265f);
  action.end(2);
  EXPECT_EQ(stage.vortex.speed.radians(), 9.42477798f);
}

TEST_F(ParameterFixture, MovesBothComponentsOnOneCurve) {
  SphereMove action;
  read(action, "target \"main_stage.sphere\"; end_value 2 -1;");
  stage.sphere.velocity = Vector2(0, 1);
  // velocity is set after reading and before start, and the fade begins from (0, 1), so the start
  // value is taken at start.
  action.start(0, 4);
  // r 0.25: smoothstep 0.15625.
  action.tick(1, 1);
  // Both components use 0.15625: x is 0 + 2 × 0.15625, y is 1 × 0.84375 − 1 × 0.15625.
  EXPECT_EQ(stage.sphere.velocity, Vector2(0.3125f, 0.84375f - 0.15625f));
  action.end(4);
  EXPECT_EQ(stage.sphere.velocity, Vector2(2, -1));
}

TEST_F(ParameterFixture, AcceptsIntegersAndMovesToZeroWithoutAnEndValue) {
  BarsWobble wobble;
  // An integer end_value is read as the float 3; without any end_value, gather_band and curve go
  // to zero.
  read(wobble, "target \"main_stage.twisterbars\"; end_value 3;");
  EXPECT_EQ(wobble.end_value, 3.0f);
  VortexGather gather;
  read(gather, "target \"main_stage.vortex\";");
  stage.vortex.gather_band = 5;
  gather.start(0, 1);
  gather.end(1);
  EXPECT_EQ(stage.vortex.gather_band, 0.0f);
  VortexCurve curve;
  read(curve, "target \"main_stage.vortex\";");
  stage.vortex.curve = Vector2(1, 2);
  curve.start(0, 1);
  curve.end(1);
  EXPECT_EQ(stage.vortex.curve, Vector2(0, 0));
}

TEST_F(ParameterFixture, SetsTheMemberAtOnceInAnInstant) {
  ASSERT_EQ(load("instant 3 { bars_wobble { target \"main_stage.twisterbars\"; end_value 7; }; };\n"
                 "segment 0 20 { };"),
            "no error");
  demo.get_sequencer().start();
  // An instant at beat 3 sets the value once: at 2.5 it is still 0, at 3 already 7, with no fade.
  play_to(2.5f);
  EXPECT_EQ(stage.twister_bars.wobble_amplitude, 0.0f);
  play_to(3);
  EXPECT_EQ(stage.twister_bars.wobble_amplitude, 7.0f);
}

TEST_F(ParameterFixture, TheLaterWriterWins) {
  ASSERT_EQ(load("segment 0 4 { vortex_depth { target \"main_stage.vortex\"; end_value 4; }; };\n"
                 "segment 2 4 { vortex_depth { target \"main_stage.vortex\"; end_value -4; }; };\n"
                 "segment 0 20 { };"),
            "no error");
  demo.get_sequencer().start();
  play_to(2);
  // The first at r 0.5: 2; the second starts from it.
  EXPECT_EQ(stage.vortex.depth, 2.0f);
  // Both blocks end at beat 4; -4 shows that the block loaded second writes after the first.
  play_to(4);
  EXPECT_EQ(stage.vortex.depth, -4.0f);
}

struct LoadErrorCase {
  const char *text;
  const char *want;
};

TEST_F(ParameterFixture, RefusesBadBlocksWithTheirPlace) {
  const LoadErrorCase cases[] = {
      {"segment 0 1 {\n sphere_radius { end_value 3; };\n};", "test.demo:2: std::logic_error (no target)"},
      {"segment 0 1 {\n sphere_pulse { magnitude 2; };\n};", "test.demo:2: std::logic_error (no target)"},
      {"segment 0 1 {\n bars_roll { target \"main_stage.bars\"; };\n};",
       "test.demo:2: Qel::key_error (\"main_stage.bars\")"},
  };
  for (const LoadErrorCase &c : cases)
    EXPECT_EQ(load(c.text), c.want) << c.text;
}

TEST_F(ParameterFixture, RefusesAThingOfAnotherType) {
  for (const char *text : {"vortex_gather { target \"window\"; }", "vortex_gather { target \"main_stage.screen\"; }",
                           "vortex_speed { target \"main_stage.sphere\"; }",
                           "sphere_pulse { target \"main_stage.vortex\"; }"}) {
    const std::string error = load(std::string("segment 0 1 {\n ") + text + ";\n};");
    // rfind from position 0 tests that the error starts with the place and type_mismatch; find
    // checks that it also gives the actual type.
    EXPECT_EQ(error.rfind("test.demo:2: Qel::type_mismatch (expected: ", 0), 0u) << error;
    EXPECT_NE(error.find("\nactual: "), std::string::npos) << error;
  }
}

TEST_F(ParameterFixture, RefusesWrongArguments) {
  // A vector given one number, a scalar given two, a string for a number and a number for target
  // each fail the signature.
  for (const char *text : {"sphere_move { target \"main_stage.sphere\"; end_value 1; }",
                           "sphere_radius { target \"main_stage.sphere\"; end_value 1 2; }",
                           "sphere_radius { target \"main_stage.sphere\"; end_value \"big\"; }",
                           "sphere_radius { target 3; }"}) {
    const std::string error = load(std::string("segment 0 1 {\n ") + text + ";\n};");
    EXPECT_EQ(error.rfind("test.demo:2: Qel::DataFile::invalid_signature", 0), 0u) << error;
  }
}

TEST_F(ParameterFixture, ReadsAPulse) {
  Sphere::Pulse pulse;
  read(pulse, "target \"main_stage.sphere\"; magnitude 2; decay 0.5;");
  // The target is the very sphere the stage published.
  EXPECT_EQ(pulse.target, &stage.sphere);
  EXPECT_EQ(pulse.magnitude, 2.0f);
  EXPECT_EQ(pulse.decay, 0.5f);
}

}  // namespace

}  // namespace parameter_action_test
}  // namespace
