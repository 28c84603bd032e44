/*
 * Walks the children of each node that has any in a fixed order, sending every expression child
 * through visit(RefPtr<Expression>&) and keeping current_block at the block whose statements or
 * declarations are being walked. enter runs once for each block walked into, before that block
 * becomes current: visit(Block&) calls it unless a function or loop has already entered the block
 * and made it current. Optional children are checked for null; required expression children are
 * dereferenced without a check.
 */
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

void TraversingVisitor::enter(Block &) {}

void TraversingVisitor::visit(RefPtr<Expression> &expression) {
  expression->visit(*this);
}

void TraversingVisitor::visit(Block &block) {
  // Function and loop bodies arrive here already entered and current, so this check keeps enter
  // from running twice for them.
  if (&block != current_block)
    enter(block);
  BlockScope scope(current_block, &block);
  // A statement inserted after the current one is reached in turn, since inserting into a
  // std::list leaves its iterators valid.
  for (RefPtr<Statement> &statement : block.body)
    statement->visit(*this);
}

void TraversingVisitor::visit(MemberAccess &access) {
  visit(access.left);
}

void TraversingVisitor::visit(Swizzle &swizzle) {
  visit(swizzle.left);
}

void TraversingVisitor::visit(UnaryExpression &unary) {
  visit(unary.expression);
}

void TraversingVisitor::visit(BinaryExpression &binary) {
  visit(binary.left);
  visit(binary.right);
}

void TraversingVisitor::visit(Assignment &assignment) {
  visit(assignment.left);
  visit(assignment.right);
}

void TraversingVisitor::visit(TernaryExpression &ternary) {
  visit(ternary.condition);
  visit(ternary.true_expr);
  visit(ternary.false_expr);
}

void TraversingVisitor::visit(FunctionCall &call) {
  for (RefPtr<Expression> &argument : call.arguments)
    visit(argument);
}

void TraversingVisitor::visit(ExpressionStatement &statement) {
  visit(statement.expression);
}

void TraversingVisitor::visit(InterfaceLayout &layout) {
  layout.layout.visit(*this);
}

void TraversingVisitor::visit(StructDeclaration &strct) {
  strct.members.visit(*this);
}

void TraversingVisitor::visit(VariableDeclaration &variable) {
  if (variable.layout)
    variable.layout->visit(*this);
  if (variable.init_expression)
    visit(variable.init_expression);
  if (variable.array_size)
    visit(variable.array_size);
}

void TraversingVisitor::visit(FunctionDeclaration &function) {
  // The body is entered while the enclosing block is still current; body.visit below then finds it
  // current and does not call enter again.
  enter(function.body);
  BlockScope scope(current_block, &function.body);
  for (RefPtr<VariableDeclaration> &parameter : function.parameters)
    parameter->visit(*this);
  function.body.visit(*this);
}

void TraversingVisitor::visit(Conditional &conditional) {
  visit(conditional.condition);
  conditional.body.visit(*this);
  // The else body is walked, and entered, even when it holds no statement.
  conditional.else_body.visit(*this);
}

void TraversingVisitor::visit(Iteration &iteration) {
  enter(iteration.body);
  BlockScope scope(current_block, &iteration.body);
  if (iteration.init_statement)
    iteration.init_statement->visit(*this);
  if (iteration.condition)
    visit(iteration.condition);
  iteration.body.visit(*this);
  // The loop expression comes after the body, as it runs after each round.
  if (iteration.loop_expression)
    visit(iteration.loop_expression);
}

void TraversingVisitor::visit(Passthrough &passthrough) {
  if (passthrough.subscript)
    visit(passthrough.subscript);
}

void TraversingVisitor::visit(Return &ret) {
  if (ret.expression)
    visit(ret.expression);
}

}  // namespace Qel::GL::SL
