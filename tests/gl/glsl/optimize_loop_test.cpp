/*
 * Tests optimize_to_fixed_point, which runs a round function on one stage at a time and follows
 * its answer. NEXT_STAGE moves to the following stage, REPEAT_STAGE runs the same stage again, and
 * RESTART_ALL goes back to the first stage. The stages are visited until the last one moves on.
 * After 10,000 rounds the loop throws internal_error naming the stage it was on.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "gl/glsl/except.h"
#include "gl/glsl/optimize_loop.h"

namespace {
namespace optimize_loop_test {

using namespace Qel::GL::SL;

namespace {

// Builds a list of fresh, empty stages, one of each listed type, in the order given.
std::list<Stage> stages_of(std::initializer_list<Stage::Type> types) {
  std::list<Stage> stages;
  for (Stage::Type type : types)
    stages.emplace_back(type);
  return stages;
}

TEST(OptimizeLoop, RepeatsAStageOrRestartsAsTheRoundAsks) {
  std::list<Stage> stages = stages_of({Stage::VERTEX, Stage::FRAGMENT});
  // Answers in turn; every round after them moves on.
  std::vector<OptimizeResult> answers = {NEXT_STAGE, RESTART_ALL, REPEAT_STAGE, NEXT_STAGE, NEXT_STAGE};
  std::string visited;
  std::size_t round = 0;
  optimize_to_fixed_point(stages, [&](Stage &stage) {
    visited += Stage::get_stage_name(stage.type)[0];
    return round < answers.size() ? answers[round++] : NEXT_STAGE;
  });
  // Trace: vertex answers NEXT, fragment answers RESTART_ALL, vertex answers REPEAT and then NEXT,
  // and fragment answers NEXT, which ends the list: "vfvvf".
  EXPECT_EQ(visited, "vfvvf");
}

TEST(OptimizeLoop, AllowsTenThousandRounds) {
  std::list<Stage> stages = stages_of({Stage::VERTEX});
  unsigned rounds = 0;
  // The 10,000th round is the first to answer NEXT_STAGE, so the run ends exactly at the limit
  // without an error.
  optimize_to_fixed_point(stages, [&](Stage &) { return ++rounds < 10000 ? REPEAT_STAGE : NEXT_STAGE; });
  EXPECT_EQ(rounds, 10000u);
}

TEST(OptimizeLoop, GivesUpOnPassesThatNeverSettle) {
  std::list<Stage> stages = stages_of({Stage::VERTEX, Stage::GEOMETRY});
  unsigned rounds = 0;
  // The vertex stage settles, the geometry stage keeps restarting everything.
  auto round = [&](Stage &stage) {
    ++rounds;
    return stage.type == Stage::GEOMETRY ? RESTART_ALL : NEXT_STAGE;
  };
  try {
    optimize_to_fixed_point(stages, round);
    ADD_FAILURE() << "no error";
  } catch (const internal_error &error) {
    // Round 10,001 would be the vertex stage's.
    EXPECT_STREQ(error.what(), "optimisation did not converge in stage vertex");
  }
  // The rounds alternate vertex, geometry from the start, so the 10,000th round is a geometry
  // round that restarts everything, and no further round runs.
  EXPECT_EQ(rounds, 10000u);
}

TEST(OptimizeLoop, DoesNothingWithoutStages) {
  std::list<Stage> stages;
  unsigned rounds = 0;
  optimize_to_fixed_point(stages, [&](Stage &) {
    ++rounds;
    return NEXT_STAGE;
  });
  // With no stages the round function is never called.
  EXPECT_EQ(rounds, 0u);
}

}  // namespace

}  // namespace optimize_loop_test
}  // namespace
