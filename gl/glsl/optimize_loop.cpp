/*
 * Drives optimisation rounds over a list of stages until all of them settle, with one cap on the
 * total number of rounds.
 */
#include "gl/glsl/optimize_loop.h"

#include "gl/glsl/except.h"
#include "strings/format.h"

namespace Qel::GL::SL {

void optimize_to_fixed_point(std::list<Stage> &stages, const std::function<OptimizeResult(Stage &)> &round) {
  unsigned rounds = 0;
  for (auto position = stages.begin(); position != stages.end();) {
    // The counter covers all rounds of all stages, restarts included. After 10000 rounds the next
    // attempt throws instead of running.
    if (rounds++ == max_optimize_rounds)
      throw internal_error(
          format("optimisation did not converge in stage %s", Stage::get_stage_name(position->type)));
    switch (round(*position)) {
    case NEXT_STAGE:
      ++position;
      break;
    case REPEAT_STAGE:
      break;
    case RESTART_ALL:
      position = stages.begin();
      break;
    }
  }
}

}  // namespace Qel::GL::SL
