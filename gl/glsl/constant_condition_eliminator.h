#ifndef QEL_GL_GLSL_CONSTANT_CONDITION_ELIMINATOR_H
#define QEL_GL_GLSL_CONSTANT_CONDITION_ELIMINATOR_H

#include <list>
#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Resolves control flow on bool literals: a conditional becomes the statements of the
// branch its literal condition takes, a loop whose condition is false goes, a ternary
// becomes the operand its literal condition chooses. Conditionals and loops with empty
// bodies go too unless their header changes something outside them or calls a function.
class ConstantConditionEliminator : private TraversingVisitor {
public:
  // True when some statement was deleted or moved.
  bool apply(Stage &stage);

private:
  void visit(RefPtr<Expression> &expression) override;
  void visit(Block &block) override;
  void visit(UnaryExpression &unary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;

  // Moves the branch's statements in front of the statement being visited, renaming the
  // declarations whose names the enclosing block already has.
  void move_in_front(Block &branch);
  // Whether the variable is declared in the current block itself.
  bool is_local(const VariableDeclaration *variable) const;

  const Stage *stage = nullptr;
  std::list<RefPtr<Statement>>::iterator current_statement;
  std::set<Node *> nodes_to_remove;
  RefPtr<Expression> ternary_result;
  bool external_side_effects = false;
  // A conditional's condition is being visited: any write there counts as an outside effect.
  bool in_condition = false;
};

}  // namespace Qel::GL::SL

#endif
