// Content actions: their life on the screen as the sequencer runs them, and their loaders.
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/interpolation_action.h"
#include "demoscene/sequencer.h"
#include "production/content_action.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/recording_action.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
namespace content_action_test {

using Qel::DemoScene::Action;
using Qel::DemoScene::InterpolationAction;
using Qel::DemoScene::Sequencer;

namespace {

// Counts its position fills; writes its count into cell 0's x.
class Counter : public ScreenState::ContentAction<Action> {
public:
  class Loader;

  // The default form, with a null screen, is what the sequencer's loader builds; loading it
  // without a screen statement reports a null screen.
  Counter() : ContentAction(nullptr, ScreenState::LAYER_POSITIONS) {}
  explicit Counter(ScreenState &screen) : ContentAction(&screen, ScreenState::LAYER_POSITIONS) {}

  // The count argument is ignored: only cell 0 is written, and fills alone records how often the
  // screen asked.
  void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t) override {
    ++fills;
    positions[0].x = static_cast<float>(fills);
  }

  int fills = 0;
};

// Deriving from ContentAction<Action>::Loader lets the base loader handle the screen statement for
// "counter".
class Counter::Loader : public Qel::DataFile::DerivedObjectLoader<Counter, ContentAction<Action>::Loader> {
public:
  Loader(Counter &counter, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(counter, demo) {}
};

// Logs its interpolation values and whether it was finished when each came.
class Progress : public ScreenState::ContentAction<InterpolationAction> {
public:
  // With LINEAR interpolation, interpolate receives the fraction of the interval passed.
  explicit Progress(ScreenState &screen)
      : ContentAction(&screen, ScreenState::LAYER_PHASES, InterpolationAction::LINEAR) {}

  void interpolate(float value, float delta) override {
    // FINISHED is read at each call, so the log shows whether end set it before or after the last
    // value arrived.
    const bool finished = (get_layers() & ScreenState::FINISHED) != 0;
    seen.push_back(QelTest::beat_text(value) + " " + QelTest::beat_text(delta) + (finished ? " finished" : ""));
  }

  std::vector<std::string> seen;
};

// The interpolating form as the timeline makes it.
class Sweep : public ScreenState::ContentAction<InterpolationAction> {
public:
  class Loader;

  // Registered as "sweep", so the loader tests also cover the interpolating base.
  Sweep() : ContentAction(nullptr, ScreenState::LAYER_PHASES, InterpolationAction::LINEAR) {}
};

class Sweep::Loader : public Qel::DataFile::DerivedObjectLoader<Sweep, ContentAction<InterpolationAction>::Loader> {
public:
  Loader(Sweep &sweep, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(sweep, demo) {}
};

// A sequencer whose permanent action is the screen's tick, as in the production.
struct Timeline {
  // Declared first because screen_tick and keep_alive are built from it; member order is
  // construction order.
  ScreenState screen;
  ScreenState::Tick screen_tick{screen};
  Sequencer sequencer{120};
  // Keeps the schedule from running out during a test.
  Counter keep_alive{screen};

  Timeline() {
    // Added without an interval, so it is the sequencer's permanent action.
    sequencer.add_action(screen_tick);
    // The interval 100 to 101 lies beyond every beat used here.
    sequencer.add_action(keep_alive, 100, 101);
  }
};

// Each case gives the intervals to schedule, the beats passed to update, and the expected fill
// count and source count after each update.
struct LifeCase {
  const char *name;
  std::vector<std::pair<float, float>> intervals;
  std::vector<float> beats;
  std::vector<int> fills;
  std::vector<std::size_t> listed;
};

// The screen ticks before the scheduled actions of each update: a start is filled from
// the next update on, an end fills once more in the next update.
const LifeCase life_cases[] = {
    {"one interval", {{1, 3}}, {0.5f, 1, 1.5f, 2, 3, 3.5f, 4}, {0, 0, 1, 2, 3, 4, 4}, {0, 1, 1, 1, 1, 0, 0}},
    {"overlapping intervals go at the first end", {{1, 5}, {2, 3}}, {1, 2, 2.5f, 3, 4, 5, 6},
     {0, 1, 3, 5, 7, 7, 7}, {1, 2, 2, 2, 0, 0, 0}},
    {"back-to-back intervals leave two entries", {{1, 2}, {2, 3}}, {1, 2, 2.5f, 3, 3.5f, 4},
     {0, 1, 3, 5, 7, 7}, {1, 2, 2, 2, 0, 0}},
};

// Case one traced: at beat 1 the action starts and is listed, but the screen has already ticked,
// so fills is 0. Beats 1.5, 2 and 3 each fill once. At 3, end marks it finished, yet it stays
// listed; at 3.5 it fills a fourth time and is dropped.
TEST(ContentAction, IsOnTheScreenFromTheUpdateAfterItsStartToTheOneAfterItsEnd) {
  for (const LifeCase &c : life_cases) {
    // A fresh timeline and action per case, so no fills or sources carry over.
    Timeline timeline;
    Counter action(timeline.screen);
    for (const auto &[start, end] : c.intervals)
      timeline.sequencer.add_action(action, start, end);
    timeline.sequencer.start();
    std::vector<int> fills;
    std::vector<std::size_t> listed;
    for (float beat : c.beats) {
      timeline.sequencer.update(beat);
      fills.push_back(action.fills);
      // Counts entries, not distinct actions: back-to-back intervals list the same action twice.
      listed.push_back(timeline.screen.get_sources().size());
    }
    EXPECT_EQ(fills, c.fills) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
  }
}

TEST(ContentAction, StartClearsFinishedAndEndSetsIt) {
  ScreenState screen;
  Counter action(screen);
  // FINISHED is set by hand to show that start clears it.
  action.layers |= ScreenState::FINISHED;
  action.start(0, 1);
  EXPECT_EQ(action.get_layers(), std::uint32_t(ScreenState::LAYER_POSITIONS));
  ASSERT_EQ(screen.get_sources().size(), 1u);
  EXPECT_EQ(screen.get_sources()[0], &action);
  // Ending only marks the action; it stays a source until the next tick.
  action.end(1);
  EXPECT_EQ(action.get_layers(), std::uint32_t(ScreenState::LAYER_POSITIONS | ScreenState::FINISHED));
  EXPECT_EQ(screen.get_sources().size(), 1u);
  // That tick fills the finished action once and then removes it.
  screen.tick();
  EXPECT_EQ(action.fills, 1);
  EXPECT_TRUE(screen.get_sources().empty());
}

// start(2, 4) gives 0 and 0; tick(4, 2) is halfway through, giving 0.5 and 0.5; end(6) gives 1 and
// 0. None of the entries says finished, so FINISHED is set only after the final value.
TEST(ContentAction, AnInterpolatingOneReachesOneBeforeItIsFinished) {
  ScreenState screen;
  Progress action(screen);
  action.start(2, 4);
  action.tick(4, 2);
  action.end(6);
  EXPECT_EQ(action.seen, (std::vector<std::string>{"0 0", "0.5 0.5", "1 0"}));
  // After end, the FINISHED bit is set.
  EXPECT_NE(action.get_layers() & ScreenState::FINISHED, 0u);
}

// Never scheduled, so never started or listed, and the screen's ticks never fill it.
TEST(ContentAction, AnIdleOneNeverFills) {
  Timeline timeline;
  Counter idle(timeline.screen);
  timeline.sequencer.start();
  for (float beat : {1.0f, 2.0f, 3.0f})
    timeline.sequencer.update(beat);
  EXPECT_EQ(idle.fills, 0);
}

struct LoaderFixture : ::testing::Test {
  QelTest::IdleView view;
  Qel::DataFile::Collection resources;
  Qel::DemoScene::Demo demo{view, resources};

  LoaderFixture() {
    // These keywords are what the segment texts below use.
    demo.get_sequencer().register_action_type<Counter>("counter");
    demo.get_sequencer().register_action_type<Sweep>("sweep");
    demo.get_sequencer().register_action_type<ScreenState::BorderFade>("screen_border");
  }
  // error_of turns whatever the load throws into the text compared in the tests.
  std::string load(const std::string &text) {
    return QelTest::error_of([&] {
      Sequencer::Loader loader(demo.get_sequencer(), demo);
      QelTest::load_text(loader, text, "test.demo");
    });
  }
};

struct LoadErrorCase {
  const char *text;
  const char *want;
};

TEST_F(LoaderFixture, NeedsAScreen) {
  const LoadErrorCase cases[] = {
      {"segment 0 1 {\n counter;\n};", "test.demo:2: std::logic_error (null screen)"},
      {"segment 0 1 {\n sweep { };\n};", "test.demo:2: std::logic_error (null screen)"},
      {"segment 0 1 {\n screen_border { gradient 0.2 1; };\n};", "test.demo:2: std::logic_error (null screen)"},
      {"segment 0 1 {\n counter { screen \"nowhere\"; };\n};", "test.demo:2: Qel::key_error (\"nowhere\")"},
  };
  for (const LoadErrorCase &c : cases)
    EXPECT_EQ(load(c.text), c.want) << c.text;
}

// "window" resolves, but to something of another type, so the loader reports a type mismatch
// naming Screen.
TEST_F(LoaderFixture, RefusesAThingThatIsNoScreen) {
  for (const char *keyword : {"counter", "sweep", "screen_border"}) {
    const std::string error =
        load(std::string("segment 0 1 {\n ") + keyword + " { screen \"window\"; };\n};");
    EXPECT_NE(error.find("test.demo:2"), std::string::npos) << error;
    EXPECT_NE(error.find("Qel::type_mismatch"), std::string::npos) << error;
    EXPECT_NE(error.find("Screen"), std::string::npos) << error;
  }
}

// The BorderFade loader reads the two gradient values in order. Loading it alone leaves screen
// null without an error; the null screen is reported only through the sequencer's loader.
TEST(BorderFadeLoader, ReadsTheGradient) {
  QelTest::IdleView view;
  Qel::DataFile::Collection resources;
  Qel::DemoScene::Demo demo{view, resources};
  ScreenState::BorderFade fade;
  ScreenState::BorderFade::Loader loader(fade, demo);
  QelTest::load_text(loader, "gradient 0.2 1;");
  EXPECT_EQ(fade.end_bottom, 0.2f);
  EXPECT_EQ(fade.end_top, 1.0f);
  EXPECT_EQ(fade.screen, nullptr);
}

}  // namespace

}  // namespace content_action_test
}  // namespace
