// The timeline file: tempo, music, definitions, segments, bases and repeats.
#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "gl/render/view.h"
#include "tests/demoscene/recording_action.h"
#include "tests/support/data_file_text.h"
#include "tests/demoscene/demo_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace timeline_test {

using Qel::DemoScene::Action;
using Qel::DemoScene::Demo;
using Qel::DemoScene::Sequencer;
using QelTest::beat_text;

using QelTest::IdleView;
namespace {

// What the probes of the running test write: "name start end" at each end, "start name"
// at each start.
std::vector<std::string> *probe_log = nullptr;

// A test action: a name, and on request a failing validation.
struct Probe : Action {
  std::string name;
  bool broken = false;
  // Kept from start so end can log the whole interval.
  float started = 0;

  void validate() const override {
    if (broken)
      throw std::logic_error("null target");
  }
  void start(float start_beat, float) override {
    started = start_beat;
    probe_log->push_back("start " + name);
  }
  // Logs the name with the start and end beats, the form the schedule cases compare.
  void end(float end_beat) override { probe_log->push_back(name + " " + beat_text(started) + " " + beat_text(end_beat)); }

  class Loader : public Qel::DataFile::DerivedObjectLoader<Probe, Action::Loader> {
  public:
    // Installs the keyword table from shared_actions<Loader>(), to which init_actions below adds
    // name and broken.
    Loader(Probe &probe, Demo &demo) : DerivedObjectLoader(probe, demo) { set_actions(shared_actions<Loader>()); }

  protected:
    void init_actions() override {
      using namespace Qel::DataFile;
      // name takes one string; broken takes no arguments and only sets the flag.
      add_keyword("name", new LoaderFunc1<Loader, const std::string &>(&Loader::set_name));
      add_keyword("broken", new LoaderFunc0<Loader>(&Loader::set_broken));
    }

  private:
    void set_name(const std::string &name) { obj.name = name; }
    void set_broken() { obj.broken = true; }
  };
};

struct TimelineFixture : ::testing::Test {
  IdleView view;
  Qel::DataFile::Collection resources;
  Demo demo{view, resources};
  // A reference into demo, valid because demo is declared, and so built, first.
  Sequencer &sequencer = demo.get_sequencer();
  std::vector<std::string> log;
  std::vector<float> finished_at;

  TimelineFixture() {
    // Points the probes at this fixture's log; the destructor clears it so no probe writes into a
    // destroyed vector.
    probe_log = &log;
    sequencer.register_action_type<Probe>("probe");
    // Records the beat at each finish, so a test can check where the schedule ended.
    sequencer.signal_finished.connect([this] { finished_at.push_back(sequencer.get_current_beat()); });
  }
  ~TimelineFixture() override { probe_log = nullptr; }

  void load(const std::string &text) {
    Sequencer::Loader loader(sequencer, demo);
    QelTest::load_text(loader, text, "test.demo");
  }
  // Plays the whole schedule in one step and gives the intervals, sorted.
  std::vector<std::string> schedule() {
    // A seek before the first tick, then tick(0), plays every entry up to beat 100000, each at its
    // own beats, so every one logs its end.
    sequencer.seek(100000);
    sequencer.tick(0);
    std::vector<std::string> ends;
    for (const std::string &line : log)
      if (line.rfind("start ", 0) != 0)
        ends.push_back(line);
    // Sorted because the cases compare the intervals, not the order in which they ended.
    std::sort(ends.begin(), ends.end());
    return ends;
  }
};

struct ScheduleCase {
  const char *name;
  const char *text;
  std::vector<std::string> want;  // "action start end", sorted
};

// Worked from the expected values: nested bases add, 8 + 4 = 12, and "repeat 10 2 3" starts at 10
// with a cycle of 2, three times: 10, 12 and 14.
const ScheduleCase schedule_cases[] = {
    {"bases add up and are restored",
     "base 8 { base 4 { segment 0 1 { probe { name \"a\"; }; }; }; }; segment 0 1 { probe { name \"b\"; }; };",
     {"a 12 13", "b 0 1"}},
    {"a repeat shifts its segments by its cycle",
     "repeat 10 2 3 { segment 0 1 { probe { name \"a\"; }; }; };",
     {"a 10 11", "a 12 13", "a 14 15"}},
    {"a repeat of count 0 schedules nothing", "repeat 10 2 0 { segment 0 1 { probe { name \"a\"; }; }; };", {}},
    {"the base around a repeat shifts it once",
     "base 100 { repeat 0 4 2 { segment 0 1 { probe { name \"a\"; }; }; }; };",
     {"a 100 101", "a 104 105"}},
    {"a base inside a repeat shifts the entries",
     "repeat 10 4 2 { base 1 { segment 0 1 { probe { name \"a\"; }; }; }; };",
     {"a 11 12", "a 15 16"}},
    {"a definition applied twice runs twice",
     "define_action \"f\" { probe { name \"f\"; }; }; segment 0 1 { apply \"f\"; }; segment 2 3 { apply \"f\"; };",
     {"f 0 1", "f 2 3"}},
    {"an instant has no length", "instant 5 { probe { name \"i\"; }; };", {"i 5 5"}},
    {"an empty segment schedules nothing", "segment 4 2 { };", {}},
    {"a repeat of nothing schedules nothing, however often", "repeat 0 1 4000000000 { };", {}},
};

// TestBody is pure in testing::Test, so a local subclass defines it to give each case a fixture of
// its own.
TEST(Timeline, SchedulesSegmentsWithBasesAndRepeats) {
  for (const ScheduleCase &c : schedule_cases) {
    struct Run : TimelineFixture {
      void TestBody() override {}
    } run;
    run.load(c.text);
    EXPECT_EQ(run.schedule(), c.want) << c.name;
  }
}

TEST_F(TimelineFixture, KeepsTheFileOrderOfActionsInASegment) {
  load("segment 1 2 { probe { name \"x\"; }; probe { name \"y\"; }; probe { name \"z\"; }; };");
  schedule();
  // All three start at beat 1, so the first three log lines are their starts, in file order.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"start x", "start y", "start z"}));
}

TEST_F(TimelineFixture, PlaysTheWorkedExample) {
  load(R"(bpm 125;
music "theme.ogg";
define_action "intro_fade" { probe { name "fade"; }; };
segment 0 16 { probe { name "stage"; }; };
base 16 { segment 0 4 { apply "intro_fade"; }; };
repeat 32 4 8 {
  instant 0 { probe { name "i"; }; };
  segment 1 2 { probe { name "s"; }; };
};
)");
  // 125 bpm: 60000000 / 125 = 480000 microseconds a beat.
  EXPECT_EQ(sequencer.get_beat_duration(), 480000);
  EXPECT_EQ(sequencer.get_music(), "theme.ogg");
  std::vector<std::string> want = {"fade 16 20", "stage 0 16"};
  // For i from 0 to 7, the instant falls at 32 + 4i and the segment runs from 33 + 4i to 34 + 4i.
  for (int i = 0; i < 8; ++i) {
    want.push_back("i " + std::to_string(32 + 4 * i) + " " + std::to_string(32 + 4 * i));
    want.push_back("s " + std::to_string(33 + 4 * i) + " " + std::to_string(34 + 4 * i));
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(schedule(), want);
  ASSERT_FALSE(finished_at.empty());
  // The last segment, i = 7, ends at 33 + 28 + 1 = 62, where the first finish is signalled.
  EXPECT_EQ(finished_at.front(), 62);
}

struct ErrorCase {
  const char *name;
  const char *text;
  const char *want;
};

// Each text's newlines place the failing statement on the line the message expects; errors from a
// repeat name the repeat's line, errors from a segment the line of its action.
const ErrorCase error_cases[] = {
    {"nested repeats", "repeat 0 1 1 {\nrepeat 0 1 1 { };\n};",
     "test.demo:2: std::logic_error (Nested repeats not allowed)"},
    {"two actions in a definition", "define_action \"d\" {\nprobe { };\nprobe { };\n};",
     "test.demo:3: std::runtime_error (Only one action per definition is allowed)"},
    {"a name defined twice", "define_action \"d\" { probe { }; };\ndefine_action \"d\" { probe { }; };",
     "test.demo:2: Qel::key_error (\"d\")"},
    {"an unknown name applied", "segment 0 1 {\napply \"nothing\";\n};", "test.demo:2: Qel::key_error (\"nothing\")"},
    {"a segment ending before it starts", "segment 4 2 {\nprobe { };\n};",
     "test.demo:2: std::invalid_argument (Sequencer::add_action)"},
    // 1e39 is beyond the largest float, 3.4e38: read as a float it is infinite.
    {"a segment ending at infinity", "segment 0 1e39 {\nprobe { };\n};",
     "test.demo:2: std::invalid_argument (Sequencer::add_action)"},
    {"a base at infinity", "base 1e39 {\nsegment 0 1 {\nprobe { };\n};\n};",
     "test.demo:3: std::invalid_argument (Sequencer::add_action)"},
    // The fifth repetition starts at 4e38.
    {"a repeat cycling past the largest float", "repeat 0 1e38 10 {\nsegment 0 0 { probe { }; };\n};",
     "test.demo:1: std::invalid_argument (Sequencer::add_action)"},
    {"a repeat count the schedule cannot hold", "repeat 0 1 4000000000 {\nsegment 0 1 { probe { }; };\n};",
     "test.demo:1: std::length_error (repeat count 4000000000 too large for the schedule)"},
    // Two entries a cycle: 32770 of them.
    {"a repeat one cycle too long", "repeat 0 1 16385 {\nsegment 0 1 { probe { }; probe { }; };\n};",
     "test.demo:1: std::length_error (repeat count 16385 too large for the schedule)"},
    {"a definition without an action", "define_action \"d\" { };",
     "test.demo:1: std::logic_error (empty action definition \"d\")"},
    {"a failing validation", "segment 0 1 {\nprobe { broken; };\n};", "test.demo:2: std::logic_error (null target)"},
    {"a tempo of 0", "bpm 0;", "test.demo:1: std::invalid_argument (Sequencer::set_beats_per_minute)"},
};

TEST(Timeline, ReportsErrorsWithFileAndLine) {
  for (const ErrorCase &c : error_cases) {
    struct Run : TimelineFixture {
      void TestBody() override {}
    } run;
    EXPECT_EQ(QelTest::error_of([&] { run.load(c.text); }), c.want) << c.name;
  }
}

TEST_F(TimelineFixture, RejectsANegativeRepeatCountAndSchedulesNothing) {
  // -1 is refused as a data_error, and the schedule check below shows nothing was added.
  EXPECT_THROW(load("repeat 0 4 -1 { segment 0 1 { probe { name \"a\"; }; }; };"), Qel::DataFile::data_error);
  EXPECT_EQ(schedule(), std::vector<std::string>{});
}

TEST_F(TimelineFixture, RefusesARepeatThatWouldOverfillTheScheduleBeforeSchedulingIt) {
  // One entry and 32768 cycles of one: one more than the 32768 the schedule holds.
  const std::string segment = "segment 0 1 { probe { name \"a\"; }; };";
  // One entry plus 32768 cycles is 32769, one over the limit.
  EXPECT_EQ(QelTest::error_of([&] { load(segment + "\nrepeat 0 1 32768 { segment 0 1 { probe { }; }; };"); }),
            "test.demo:2: std::length_error (repeat count 32768 too large for the schedule)");
  // The refused repeat added none of its entries.
  EXPECT_EQ(sequencer.get_schedule().size(), 1u);
  // 1 + 32767 fills the schedule exactly.
  load("repeat 0 1 32767 { segment 0 1 { probe { name \"b\"; }; }; };");
  EXPECT_EQ(sequencer.get_schedule().size(), 32768u);
}

// Writes its deletion into the probes' log.
struct Mortal : Probe {
  ~Mortal() override { probe_log->push_back("deleted " + name); }
};

// A demo with a member of its own, as a production's demo holds its stage and effects.
struct Show : Demo {
  struct Member {
    ~Member() { probe_log->push_back("member gone"); }
  } member;
  using Demo::Demo;
};

TEST(Demo, DeletesTheTimelinesActionsAfterItsOwnMembersWithoutCallingThem) {
  std::vector<std::string> log;
  // Set by hand, since this test has no fixture to do it.
  probe_log = &log;
  {
    IdleView view;
    Qel::DataFile::Collection resources;
    Show show(view, resources);
    show.get_sequencer().register_action_type<Mortal>("mortal");
    Sequencer::Loader loader(show.get_sequencer(), show);
    QelTest::load_text(loader, "segment 0 4 { mortal { name \"m\"; }; };", "test.demo");
    // A fixed clock; the tick starts the entry, so it is still running when the demo is destroyed.
    show.set_clock([] { return Qel::Time::Instant(1000000); });
    show.tick();
    // Cleared so only what destruction writes is compared.
    log.clear();
  }
  // Show's member goes before the Demo base, so "member gone" comes first; the action is then
  // deleted with no end line logged.
  EXPECT_EQ(log, (std::vector<std::string>{"member gone", "deleted m"}));
  probe_log = nullptr;
}

// Binary data-file bytes written by hand: numbers from -64 to 63 are one byte each, a
// string is its length and bytes, a keyword definition is the control statement -1.
struct BinaryTimeline {
  std::string bytes = "__bin;\n";

  BinaryTimeline &number(int value) {
    // Keeps the low seven bits, so -1 becomes 0x7F and 8 stays 8.
    bytes += static_cast<char>(value & 0x7F);
    return *this;
  }
  BinaryTimeline &text(const std::string &value) {
    number(static_cast<int>(value.size()));
    bytes += value;
    return *this;
  }
  BinaryTimeline &keyword(int id, const std::string &name, const std::string &signature) {
    // A signature has one letter per argument, as "iii" for repeat's three numbers.
    return number(-1).number(id).text(name).text(signature).number(0);
  }
};

TEST_F(TimelineFixture, ReadsTheBinarySyntaxAsTheText) {
  const char text[] = "base 8 { repeat 10 2 3 { segment 0 1 { probe { name \"a\"; }; }; }; };"
                      "define_action \"f\" { probe { name \"f\"; }; }; instant 5 { apply \"f\"; };";
  load(text);
  const std::vector<std::string> from_text = schedule();
  EXPECT_EQ(from_text, (std::vector<std::string>{"a 18 19", "a 20 21", "a 22 23", "f 5 5"}));

  struct Run : TimelineFixture {
    void TestBody() override {}
  } binary;
  BinaryTimeline b;
  // Ids 1 to 8 stand for these keywords in the statements below.
  b.keyword(1, "base", "i").keyword(2, "repeat", "iii").keyword(3, "segment", "ii").keyword(4, "probe", "");
  b.keyword(5, "name", "s").keyword(6, "define_action", "s").keyword(7, "instant", "i").keyword(8, "apply", "s");
  // Each statement: keyword, arguments, number of sub-statements, sub-statements.
  b.number(1).number(8).number(1);
  // repeat 10 2 3 with one sub-statement, the segment that follows.
  b.number(2).number(10).number(2).number(3).number(1);
  b.number(3).number(0).number(1).number(1);
  b.number(4).number(1).number(5).text("a").number(0);
  // define_action "f" holding one probe, which holds name "f".
  b.number(6).text("f").number(1).number(4).number(1).number(5).text("f").number(0);
  b.number(7).number(5).number(1).number(8).text("f").number(0);
  binary.load(b.bytes);
  // The binary file yields the same intervals as the text.
  EXPECT_EQ(binary.schedule(), from_text);
}

// JSON gives a statement one argument at most and never an argument with a block, so
// only the tempo and the music can be written in it; a segment is refused at its line.
TEST_F(TimelineFixture, ReadsTempoAndMusicFromJson) {
  load("{\"bpm\": 125,\n\"music\": \"theme.ogg\"}");
  EXPECT_EQ(sequencer.get_beat_duration(), 480000);
  EXPECT_EQ(sequencer.get_music(), "theme.ogg");

  const std::string error = QelTest::error_of([&] { load("{\"bpm\": 125,\n\"segment\": [0, 1]}"); });
  EXPECT_NE(error.find("test.demo:2"), std::string::npos) << error;
  EXPECT_NE(error.find("invalid_signature"), std::string::npos) << error;
  // Nothing was scheduled by either load.
  EXPECT_EQ(schedule(), std::vector<std::string>{});
}

TEST_F(TimelineFixture, KnowsOnlyTheKeywordsRegisteredBeforeTheLoaderWasMade) {
  // Made before "late" is registered, so this loader does not know it.
  Sequencer::ActionDefLoader definition(sequencer, demo);
  sequencer.register_action_type<Probe>("late");
  const std::string error = QelTest::error_of([&] { QelTest::load_text(definition, "late { };", "test.demo"); });
  EXPECT_NE(error.find("test.demo:1"), std::string::npos) << error;
  EXPECT_NE(error.find("late"), std::string::npos) << error;
  // A loader made now knows it.
  Sequencer::ActionDefLoader later(sequencer, demo);
  QelTest::load_text(later, "late { name \"x\"; };", "test.demo");
  // take_action hands over the parsed action, not null.
  EXPECT_NE(later.take_action(), nullptr);
}

}  // namespace

}  // namespace timeline_test
}  // namespace
