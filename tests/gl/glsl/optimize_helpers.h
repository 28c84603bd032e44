#ifndef QEL_TESTS_GL_GLSL_OPTIMIZE_HELPERS_H
#define QEL_TESTS_GL_GLSL_OPTIMIZE_HELPERS_H

#include <string>

#include "gl/glsl/module.h"
#include "resolve_helpers.h"

namespace QelTest {

// A stage of a source parsed, joined with the built-in declarations and resolved, as the
// compiler hands it to its optimisation passes.
class ResolvedStage {
public:
  explicit ResolvedStage(const std::string &source,
                         Qel::GL::SL::Stage::Type type = Qel::GL::SL::Stage::FRAGMENT);

  Qel::GL::SL::Stage &stage() { return prepared.stage(); }
  // Resolves everything again, as the compiler does after a pass changed the stage.
  void resolve();
  // The DumpTree text, without colours and without the header, of the statements that
  // came from the source or from a pass, leaving out the built-in ones.
  std::string dump();
  // The same for the statements of the last function of the name: the dump of its body
  // block's children; "none" when there is no such function.
  std::string function_dump(const std::string &name = "main");

private:
  PreparedStage prepared;
};

// What a pass is expected to leave: the dump of the stage that the front end makes of the
// hand-written source of the result. Statements on the same lines as in the source the pass
// ran on give the same locations.
struct ExpectedStage {
  ExpectedStage(const std::string &source, Qel::GL::SL::Stage::Type type = Qel::GL::SL::Stage::FRAGMENT)
      : resolved(source, type) {}
  std::string dump() { return resolved.dump(); }
  std::string function_dump(const std::string &name = "main") { return resolved.function_dump(name); }

  ResolvedStage resolved;
};

}  // namespace QelTest

#endif
