// The sequencer against a Python model of its rules, over random schedules and frame steps.
#include "demoscene/sequencer.h"
#include "tests/demoscene/recording_action.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace sequencer_model_test {

using Qel::DemoScene::Sequencer;
using QelTest::RecordingAction;

namespace {

// One case of the model's output: the schedule and steps as lines, then the calls.
struct ModelCase {
  // Each line is a keyword and its operands (bpm, permanent, entry, tick or seek), replayed in
  // order by run_case.
  std::vector<std::string> setup;
  // The calls the model expects, with the "call " prefix stripped, compared in order with
  // run_case's log.
  std::vector<std::string> want;
};

// A "case" line opens a new case, "call " lines go to its want, "end" is dropped and any other
// line goes to its setup.
std::vector<ModelCase> read_cases(std::istream &in) {
  std::vector<ModelCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "case")
      cases.emplace_back();
    else if (line.rfind("call ", 0) == 0)
      cases.back().want.push_back(line.substr(5));
    else if (line != "end")
      cases.back().setup.push_back(line);
  }
  return cases;
}

// Replays one case on a fresh sequencer and returns everything the actions and the finished signal
// logged, in call order.
std::vector<std::string> run_case(const ModelCase &c) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<RecordingAction>> actions;
  // Actions are numbered and made on demand, filling any gap below the index, so an entry for
  // action 3 first creates actions "0" to "3". Holding them by unique_ptr keeps each at one
  // address as the vector grows, so references passed to add_action stay valid.
  auto action = [&](unsigned index) -> RecordingAction & {
    while (actions.size() <= index)
      actions.push_back(std::make_unique<RecordingAction>(std::to_string(actions.size()), log));
    return *actions[index];
  };
  std::unique_ptr<Sequencer> sequencer;
  for (const std::string &line : c.setup) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // A bpm line replaces the whole sequencer, so it opens a case; the finished signal is logged
    // as "finished" among the action calls.
    if (kind == "bpm") {
      float bpm;
      words >> bpm;
      sequencer = std::make_unique<Sequencer>(bpm);
      sequencer->signal_finished.connect([&log] { log.push_back("finished"); });
    } else if (kind == "permanent") {
      unsigned count;
      words >> count;
      // "permanent N" adds actions 0 to N-1, each without an interval.
      for (unsigned i = 0; i < count; ++i)
        sequencer->add_action(action(i));
    } else if (kind == "entry") {
      unsigned index;
      std::string start, end;
      words >> index >> start >> end;
      // The beats are read as text and converted by strtof, which, unlike stream extraction into a
      // float, also reads the "inf" and "nan" spellings.
      sequencer->add_action(action(index), std::strtof(start.c_str(), nullptr), std::strtof(end.c_str(), nullptr));
    } else if (kind == "tick") {
      Qel::Time::Duration elapsed;
      words >> elapsed;
      sequencer->tick(elapsed);
    } else if (kind == "seek") {
      std::string beat;
      words >> beat;
      // A refused seek is logged as "error seek" and the case goes on, so the model must expect
      // that line at the same point.
      try {
        sequencer->seek(std::strtof(beat.c_str(), nullptr));
      } catch (const std::logic_error &) {
        log.push_back("error seek");
      }
    } else {
      throw std::runtime_error("unknown model line: " + line);
    }
  }
  return log;
}

TEST(SequencerModel, MatchesThePythonModelOverRandomSchedules) {
  QelTest::ScratchDir dir;
  const std::string cases_file = dir / "cases";
  // The model writes its cases to a file in the scratch directory; a nonzero exit status stops the
  // test before any case runs.
  const std::string command =
      std::string("python3 ") + QelTest::source_dir() + "/tests/demoscene/sequencer_model.py 10000 80 > " + cases_file;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(cases_file);
  const std::vector<ModelCase> cases = read_cases(in);
  ASSERT_EQ(cases.size(), 10000u);
  unsigned failures = 0;
  // Stops after three mismatching cases, so one broken rule does not produce thousands of reports.
  for (std::size_t i = 0; i < cases.size() && failures < 3; ++i) {
    const std::vector<std::string> got = run_case(cases[i]);
    if (got != cases[i].want) {
      ++failures;
      std::string setup;
      for (const std::string &line : cases[i].setup)
        setup += line + "\n";
      // The setup lines are printed so a failing case can be replayed by hand.
      EXPECT_EQ(got, cases[i].want) << "case " << i << ":\n" << setup;
    }
  }
}

}  // namespace

}  // namespace sequencer_model_test
}  // namespace
