#ifndef QEL_GL_GLSL_FUNCTION_INLINER_H
#define QEL_GL_GLSL_FUNCTION_INLINER_H

#include <list>
#include <set>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Replaces calls of inlineable functions by a copy of the function's body placed in front
// of the statement holding the call, at most one call per function body and run. Calls
// in loop conditions and loop expressions, in conditionally evaluated operands ("?:"
// branches, the right side of "&&" and "||") and outside functions stay calls. The stage
// needs resolving again after a run that returned true.
class FunctionInliner : private TraversingVisitor {
public:
  bool apply(Stage &stage);

private:
  void visit(RefPtr<Expression> &expression) override;
  void visit(Block &block) override;
  void visit(BinaryExpression &binary) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Iteration &iteration) override;

  bool may_inline(const FunctionCall &call) const;
  bool may_run_first(FunctionCall &call) const;

  Stage *stage = nullptr;
  std::set<FunctionDeclaration *> inlineable;
  FunctionDeclaration *current_function = nullptr;
  std::list<RefPtr<Statement>>::iterator current_statement;
  RefPtr<Expression> inline_result;
  bool any_inlined = false;
  bool inlined_here = false;
};

}  // namespace Qel::GL::SL

#endif
