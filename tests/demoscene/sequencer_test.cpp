// The sequencer: the order of calls over a schedule, its errors and its tempo.
#include "core/except.h"
#include "demoscene/sequencer.h"
#include "tests/demoscene/recording_action.h"
#include "tests/demoscene/demo_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace sequencer_test {

using Qel::DemoScene::Action;
using Qel::DemoScene::Sequencer;
using QelTest::RecordingAction;

using QelTest::expect_error;
namespace {

// A scheduled interval: an action by name and the beats passed to add_action.
struct Entry {
  const char *action;
  float start;
  float end;
};

// A frame of the given microseconds, or a seek to a beat.
struct Step {
  bool seek;
  // Microseconds for a tick, a beat for a seek; narrowed to the right type at the call.
  double value;
};
Step tick(double microseconds) { return {false, microseconds}; }
Step seek(double beat) { return {true, beat}; }

const std::string forever = "3.40282347e+38";  // FLT_MAX, the length a permanent action starts with

// Permanent actions are added before the entries, each list in its order; want is the whole log,
// "finished" lines included.
struct SequencerCase {
  const char *name;
  std::vector<const char *> permanent;
  std::vector<Entry> entries;
  std::vector<Step> steps;
  std::vector<std::string> want;
};

// At 120 beats per minute a beat is 500000 microseconds. The expected calls are worked out
// by hand from the rules: every start and end gets an update of its own, at its beat.
const SequencerCase sequencer_cases[] = {
    {"a big step is cut at the entry's start and end; the outer update skips it",
     {},
     {{"A", 4, 8}},
     {seek(3.9), tick(2200000)},
     {"A start 4 4", "A beat 4", "A tick 4 0", "A beat 8", "A tick 8 4", "A end 8", "finished", "finished"}},
    {"an entry inside a longer one ends once, at its own end",
     {},
     {{"A", 0, 10}, {"B", 2, 4}},
     {tick(0), tick(1500000), tick(1000000), tick(3000000)},
     {"A start 0 10", "A beat 0", "A tick 0 0", "A tick 0 0",
      "A beat 2", "A tick 2 2", "B start 2 2", "B beat 2", "B tick 2 0",
      "A beat 3", "A tick 3 1", "B beat 3", "B tick 3 1",
      "A beat 4", "A tick 4 1", "B beat 4", "B tick 4 1", "B end 4",
      "A beat 5", "A tick 5 1",
      "A beat 10", "A tick 10 5", "A end 10", "finished", "finished"}},
    {"equal starts run in the order they were added",
     {},
     {{"B", 1, 2}, {"A", 1, 3}, {"C", 1, 1}},
     {tick(0), tick(500000)},
     {"B start 1 1", "B beat 1", "B tick 1 0", "A start 1 2", "A beat 1", "A tick 1 0",
      "C start 1 0", "C beat 1", "C tick 1 0", "C end 1"}},
    {"a zero-length entry at 0 is over after the first tick",
     {},
     {{"A", 0, 0}},
     {tick(0), tick(16667)},
     {"A start 0 0", "A beat 0", "A tick 0 0", "A end 0", "finished"}},
    {"a seek before the first tick replays every entry at its own beats",
     {"P"},
     {{"A", 1, 2}, {"B", 3, 6}, {"C", 4.5, 4.5}},
     {seek(5), tick(250000)},
     {"P start 0 " + forever,
      "P beat 0", "P tick 0 1",
      "P beat 1", "P tick 1 1", "A start 1 1", "A beat 1", "A tick 1 0",
      "P beat 2", "P tick 2 1", "A beat 2", "A tick 2 1", "A end 2",
      "P beat 3", "P tick 3 1", "B start 3 3", "B beat 3", "B tick 3 0",
      "P beat 4", "P tick 4.5 1.5", "B beat 4", "B tick 4.5 1.5",
      "C start 4.5 0", "C beat 4", "C tick 4.5 0", "C end 4.5",
      "P beat 5", "P tick 5 0.5", "B beat 5", "B tick 5 0.5",
      "P tick 5.5 0.5", "B tick 5.5 0.5"}},
    {"a step across beats 3, 4 and 5 reports beat 5 only",
     {"P"},
     {{"A", 0, 10}},
     {tick(0), tick(1000000), tick(1750000)},
     {"P start 0 " + forever, "P beat 0", "P tick 0 1", "A start 0 10", "A beat 0", "A tick 0 0",
      "P tick 0 0", "A tick 0 0",
      "P beat 2", "P tick 2 2", "A beat 2", "A tick 2 2",
      "P beat 5", "P tick 5.5 3.5", "A beat 5", "A tick 5.5 3.5"}},
    {"an event inside the step reports its own whole beat too",
     {"P"},
     {{"A", 0, 10}, {"B", 0, 4}},
     {tick(0), tick(1000000), tick(1750000)},
     {"P start 0 " + forever, "P beat 0", "P tick 0 1", "A start 0 10", "A beat 0", "A tick 0 0",
      "B start 0 4", "B beat 0", "B tick 0 0",
      "P tick 0 0", "A tick 0 0", "B tick 0 0",
      "P beat 2", "P tick 2 2", "A beat 2", "A tick 2 2", "B beat 2", "B tick 2 2",
      "P beat 4", "P tick 4 2", "A beat 4", "A tick 4 2", "B beat 4", "B tick 4 2", "B end 4",
      "P beat 5", "P tick 5.5 1.5", "A beat 5", "A tick 5.5 1.5"}},
    {"an empty schedule finishes in the first tick and calls nothing after it",
     {"P"},
     {},
     {tick(0), tick(16667), tick(500000)},
     {"P start 0 " + forever, "P beat 0", "P tick 0 1", "finished"}},
    {"one object scheduled twice lives two lives",
     {},
     {{"A", 1, 2}, {"A", 2, 3}},
     {tick(0), tick(1500000)},
     {"A start 1 1", "A beat 1", "A tick 1 0",
      "A beat 2", "A tick 2 1", "A end 2", "A start 2 1", "A beat 2", "A tick 2 0",
      "A beat 3", "A tick 3 1", "A end 3", "finished"}},
};

// Each case gets a fresh log, fresh actions and a new sequencer at 120 bpm, so no state leaks from
// one case to the next.
TEST(Sequencer, CallsActionsInBeatOrder) {
  for (const SequencerCase &c : sequencer_cases) {
    std::vector<std::string> log;
    std::map<std::string, std::unique_ptr<RecordingAction>> actions;
    // Actions are keyed by name, so an entry naming "A" twice reuses one object, as the "lives two
    // lives" case needs. operator[] makes an empty pointer on first use, which the check fills;
    // map nodes never move, so references stay valid.
    auto action = [&](const char *name) -> RecordingAction & {
      auto &a = actions[name];
      if (!a)
        a = std::make_unique<RecordingAction>(name, log);
      return *a;
    };
    Sequencer sequencer(120);
    // Connected before any step so a finish in the very first tick is logged.
    sequencer.signal_finished.connect([&log] { log.push_back("finished"); });
    for (const char *name : c.permanent)
      sequencer.add_action(action(name));
    for (const Entry &e : c.entries)
      sequencer.add_action(action(e.action), e.start, e.end);
    for (const Step &s : c.steps) {
      if (s.seek)
        sequencer.seek(static_cast<float>(s.value));
      else
        sequencer.tick(static_cast<Qel::Time::Duration>(s.value));
    }
    EXPECT_EQ(log, c.want) << c.name;
  }
}

// After tick(0) and 1500000 microseconds at 500000 a beat the sequencer is at beat 3, so seek(2)
// goes backwards.
TEST(Sequencer, RefusesToSeekBackwards) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  Sequencer sequencer(120);
  sequencer.add_action(a, 0, 10);
  sequencer.tick(0);
  sequencer.tick(1500000);
  // Cleared so the checks below see only what the refused calls logged.
  log.clear();
  expect_error<std::logic_error>([&] { sequencer.seek(2); }, "Sequencer::seek");
  // A refused seek leaves the beat where it was and calls no action.
  EXPECT_EQ(sequencer.get_current_beat(), 3);
  EXPECT_TRUE(log.empty());
  // Non-finite beats and a negative frame time are refused as invalid_argument, a different type
  // from the backward seek's logic_error.
  expect_error<std::invalid_argument>([&] { sequencer.seek(std::numeric_limits<float>::infinity()); },
                                      "Sequencer::seek");
  expect_error<std::invalid_argument>([&] { sequencer.seek(std::nanf("")); }, "Sequencer::seek");
  expect_error<std::invalid_argument>([&] { sequencer.tick(-1); }, "Sequencer::tick");
  // None of the refused calls moved the beat.
  EXPECT_EQ(sequencer.get_current_beat(), 3);
}

TEST(Sequencer, RejectsIntervalsThatStartBeforeZeroOrAfterTheirEndOrNeverEnd) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  Sequencer sequencer(120);
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // {3, 2} ends before it starts, {-1, 2} and {-inf, 0} start below zero, the NaN pairs fail every
  // comparison, and the infinite ends never end.
  const float bad[][2] = {{3, 2}, {-1, 2}, {nan, 2}, {0, nan}, {0, inf}, {inf, inf}, {-inf, 0}};
  for (const auto &interval : bad)
    expect_error<std::invalid_argument>([&] { sequencer.add_action(a, interval[0], interval[1]); },
                                        "Sequencer::add_action");
  // A zero-length interval at 0 is accepted; the log below shows it is the only entry.
  sequencer.add_action(a, 0, 0);
  sequencer.signal_finished.connect([&log] { log.push_back("finished"); });
  sequencer.tick(0);
  // Only the zero-length entry was added.
  EXPECT_EQ(log, (std::vector<std::string>{"A start 0 0", "A beat 0", "A tick 0 0", "A end 0", "finished"}));
}

TEST(Sequencer, RefusesEntriesOnceStarted) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  Sequencer sequencer(120);
  sequencer.add_action(a, 0, 4);
  // The first tick starts the schedule; from then on adding an interval throws logic_error.
  sequencer.tick(0);
  expect_error<std::logic_error>([&] { sequencer.add_action(a, 5, 6); }, "Sequencer::add_action");
}

TEST(Sequencer, HoldsAtMost32768Entries) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  Sequencer sequencer(120);
  // The same action may fill every one of the 32768 places.
  for (int i = 0; i < 32768; ++i)
    sequencer.add_action(a, 0, 1);
  // The 32769th entry throws length_error and leaves the size at 32768.
  expect_error<std::length_error>([&] { sequencer.add_action(a, 0, 1); }, "Sequencer::add_action");
  EXPECT_EQ(sequencer.get_schedule().size(), 32768u);
}

// An action type with an empty validate and an inherited loader, enough for register_action_type.
struct KeywordAction : Action {
  void validate() const override {}
  class Loader : public Qel::DataFile::DerivedObjectLoader<KeywordAction, Action::Loader> {
  public:
    using DerivedObjectLoader::DerivedObjectLoader;
  };
};

TEST(Sequencer, RegistersAKeywordOnce) {
  Sequencer sequencer(120);
  sequencer.register_action_type<KeywordAction>("shake");
  // A second registration of the same keyword throws key_error, whose message holds the quoted
  // keyword.
  expect_error<Qel::key_error>([&] { sequencer.register_action_type<KeywordAction>("shake"); }, "\"shake\"");
}

TEST(Sequencer, FindsNamedActions) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  RecordingAction b("B", log);
  Sequencer sequencer(120);
  sequencer.add_named_action("flash", a);
  EXPECT_EQ(&sequencer.get_named_action("flash"), &a);
  // Adding under a name already taken replaces the earlier action instead of throwing.
  sequencer.add_named_action("flash", b);
  EXPECT_EQ(&sequencer.get_named_action("flash"), &b);
  // An unknown name throws key_error with the quoted name.
  expect_error<Qel::key_error>([&] { sequencer.get_named_action("fade"); }, "\"fade\"");
}

// Throws from its start.
struct FailingAction : RecordingAction {
  using RecordingAction::RecordingAction;
  void start(float, float) override { throw std::runtime_error("broken"); }
};

TEST(Sequencer, LetsAnActionsErrorThroughWithoutRollingBack) {
  std::vector<std::string> log;
  RecordingAction p("P", log);
  FailingAction a("A", log);
  Sequencer sequencer(120);
  sequencer.add_action(p);
  // The entry starts at beat 2, inside the next tick's step.
  sequencer.add_action(a, 2, 4);
  sequencer.tick(0);
  log.clear();
  // 1500000 microseconds would take the sequencer from 0 to beat 3; the update at beat 2 throws
  // from A's start.
  expect_error<std::runtime_error>([&] { sequencer.tick(1500000); }, "broken");
  // The update to beat 2 had begun: the permanent action ran and the beat stays reached.
  EXPECT_EQ(log, (std::vector<std::string>{"P beat 2", "P tick 2 2"}));
  // The beat stays at 2, where the error left the update, not at 3.
  EXPECT_EQ(sequencer.get_current_beat(), 2);
  log.clear();
  // One beat more: P and A first get a zero-length tick at beat 2, then beat 3 is reported to
  // both.
  sequencer.tick(500000);
  // The entry counts as begun: it is ticked from beat 2 on, without a start.
  EXPECT_EQ(log, (std::vector<std::string>{"P tick 2 0", "A tick 2 0", "P beat 3", "P tick 3 1", "A beat 3",
                                           "A tick 3 1"}));
}

TEST(Sequencer, KeepsTheTempoAsWholeMicrosecondsPerBeat) {
  struct TempoCase {
    float bpm;
    Qel::Time::Duration want;
  };
  // 60000000 / bpm in floats, truncated: 60000000 / 125 = 480000; 60000000 / 7 = 8571428.57,
  // which the nearest float makes 8571429 (Python: struct round trip through 'f').
  const TempoCase cases[] = {{120, 500000}, {125, 480000}, {7, 8571429}, {60000000, 1}};
  // At 60000000 bpm the beat is exactly one microsecond, the shortest tempo that the next test
  // lets through.
  for (const TempoCase &c : cases) {
    Sequencer sequencer(c.bpm);
    EXPECT_EQ(sequencer.get_beat_duration(), c.want) << c.bpm;
  }
}

TEST(Sequencer, RejectsATempoWithoutAWholeMicrosecondBeat) {
  // Zero, negative, NaN and infinite tempos, and tempos whose beat is not a whole microsecond:
  // 60000000 / 60000004 is just under 1, and 1e-30 bpm would give a beat of 6e37 microseconds.
  const float bad[] = {0, -120, std::nanf(""), std::numeric_limits<float>::infinity(), 60000004, 1e-30f};
  for (float bpm : bad)
    expect_error<std::invalid_argument>([&] { Sequencer sequencer(bpm); }, "Sequencer::set_beats_per_minute");
  Sequencer sequencer(120);
  // A refused change keeps the old tempo, so the beat is still 500000.
  expect_error<std::invalid_argument>([&] { sequencer.set_beats_per_minute(0); }, "Sequencer::set_beats_per_minute");
  EXPECT_EQ(sequencer.get_beat_duration(), 500000);
}

TEST(Sequencer, TurnsFrameTimeIntoBeats) {
  std::vector<std::string> log;
  RecordingAction a("A", log);
  Sequencer sequencer(120);
  sequencer.add_action(a, 0, 100);
  sequencer.tick(0);
  sequencer.tick(16667);
  // 16667 / 500000
  EXPECT_EQ(sequencer.get_current_beat(), 0.033334f);
}

}  // namespace

}  // namespace sequencer_test
}  // namespace
