#ifndef QEL_GL_GLSL_CONSTANT_FOLDER_H
#define QEL_GL_GLSL_CONSTANT_FOLDER_H

#include "core/variant.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Replaces every expression whose operands are bool, int, uint or float literals by one
// literal of its value, computed in the 32-bit arithmetic of the shading language. A
// result without a defined or finite value stays unfolded. A loop whose condition is false
// for the initial value of its loop variable gets the condition false.
class ConstantFolder : private TraversingVisitor {
public:
  // True when some expression was replaced.
  bool apply(Stage &stage);

private:
  void visit(RefPtr<Expression> &expression) override;
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(VariableDeclaration &variable) override;
  void visit(Iteration &iteration) override;

  // The value of the expression just visited.
  void set_result(const Variant &result, bool from_literal = false);
  // Converts value for a one-argument constructor; false when the conversion has no
  // defined result, which leaves the call unfolded.
  template <typename T>
  bool convert_to();

  VariableDeclaration *iteration_var = nullptr;
  Variant iteration_init_value;
  Variant value;
  bool iteration_init = false;
  bool constant = false;
  bool literal = false;
  bool uses_iteration_var = false;
  bool any_folded = false;
};

}  // namespace Qel::GL::SL

#endif
