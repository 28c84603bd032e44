#ifndef QEL_GL_GLSL_CALL_VALIDATOR_H
#define QEL_GL_GLSL_CALL_VALIDATOR_H

#include <map>
#include <set>

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Reports what the shading language forbids of functions and calls although the tree
// can express it: a call of a function that is declared and never defined, a call that
// recurses (directly or through other functions), and a "main" that takes parameters or
// returns a value.
class CallValidator : public Validator {
private:
  using Validator::visit;
  void visit(FunctionDeclaration &function) override;
  void visit(FunctionCall &call) override;

  // The definitions that the calls of the definition reach, directly or further on.
  const std::set<FunctionDeclaration *> &get_reached(FunctionDeclaration &definition);

  FunctionDeclaration *current_function = nullptr;
  std::map<FunctionDeclaration *, std::set<FunctionDeclaration *>> reached;
};

}  // namespace Qel::GL::SL

#endif
