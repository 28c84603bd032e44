#ifndef QEL_GL_GLSL_OPTIMIZE_LOOP_H
#define QEL_GL_GLSL_OPTIMIZE_LOOP_H

#include <functional>
#include <list>

#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// What one optimisation round over a stage asks of the loop.
enum OptimizeResult {
  NEXT_STAGE,
  // An inlining pass changed the stage, which may open more inlining.
  REPEAT_STAGE,
  // Something was removed, which may leave declarations of earlier stages unused.
  RESTART_ALL
};

// Runs rounds over the stages, in list order, until every stage has come through a
// round asking for nothing more. Passes that keep changing a stage are a fault of the
// compiler: after max_optimize_rounds rounds the loop throws internal_error naming the
// stage it would optimise next.
void optimize_to_fixed_point(std::list<Stage> &stages, const std::function<OptimizeResult(Stage &)> &round);

inline constexpr unsigned max_optimize_rounds = 10000;

}  // namespace Qel::GL::SL

#endif
