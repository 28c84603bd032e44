#ifndef QEL_GL_GLSL_EXPRESSION_VALIDATOR_H
#define QEL_GL_GLSL_EXPRESSION_VALIDATOR_H

#include <cstdint>

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Reports expressions that resolution left untyped (no matching operator or index),
// assignments to what is not an lvalue, mismatched types of initialisers, assignments,
// returns and conditions, malformed swizzles, and variables or side effects inside
// constant expressions.
class ExpressionValidator : public Validator {
public:
  enum ConstantKind : std::uint32_t { NOT_CONSTANT, FIXED_CONSTANT, SPEC_CONSTANT };

private:
  using Validator::visit;
  void visit(FunctionDeclaration &function) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(VariableReference &reference) override;
  void visit(Assignment &assignment) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Swizzle &swizzle) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(TernaryExpression &ternary) override;
  void visit(Return &ret) override;

  // Visits the expression as a constant expression of the kind.
  void visit_as(RefPtr<Expression> &expression, ConstantKind kind);

  FunctionDeclaration *current_function = nullptr;
  bool in_struct = false;
  ConstantKind constant_expression = NOT_CONSTANT;
};

}  // namespace Qel::GL::SL

#endif
