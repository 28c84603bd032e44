#ifndef QEL_TESTS_GL_GLSL_TARGET_HELPERS_H
#define QEL_TESTS_GL_GLSL_TARGET_HELPERS_H

#include <string>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace QelTest {

// A module taken through the back end's GLSL passes for a target, in the order the
// compiler driver runs them for a program, without the optimiser: locations that follow
// from explicit ones, depth range, structural conversion, allocation, then qualifier and
// precision conversion. Outputs and inputs of the same name in neighbouring stages are
// linked first, as the front end links them.
class CompiledModule {
public:
  CompiledModule(const std::string &source, const Qel::GL::SL::Features &target);

  Qel::GL::SL::Stage &stage(Qel::GL::SL::Stage::Type type) { return prepared.stage(type); }
  // The messages of the stage's diagnostics, one per line.
  std::string errors(Qel::GL::SL::Stage::Type type);

private:
  PreparedModule prepared;
};

}  // namespace QelTest

#endif
