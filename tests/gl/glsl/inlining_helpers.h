#ifndef QEL_TESTS_GL_GLSL_INLINING_HELPERS_H
#define QEL_TESTS_GL_GLSL_INLINING_HELPERS_H

#include <functional>
#include <string>

#include "gl/glsl/module.h"

namespace QelTest {

struct PassRun {
  // How many of the runs changed the stage.
  int changes = 0;
  // The dump of the stage's last function after the runs, without source positions and
  // without the lines of the stage around it, so that it starts with the function's line.
  std::string dump;
};

// Parses the source as a fragment stage, resolves it with the built-in declarations in
// front and runs the pass on it the given number of times, resolving the stage again
// after each run that changed it, as the compiler's optimisation round does.
PassRun run_pass(const std::string &source, const std::function<bool(Qel::GL::SL::Stage &)> &pass,
                 int runs = 1);

}  // namespace QelTest

#endif
