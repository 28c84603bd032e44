#ifndef QEL_GL_GLSL_FLOW_CONTROL_VALIDATOR_H
#define QEL_GL_GLSL_FLOW_CONTROL_VALIDATOR_H

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Warns of the first statement of a block that control cannot reach, and reports
// functions returning a value whose end control can reach.
class FlowControlValidator : public Validator {
private:
  using Validator::visit;
  void visit(Block &block) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Return &ret) override;
  void visit(Jump &jump) override;

  bool reachable = true;
};

}  // namespace Qel::GL::SL

#endif
