/*
 * Removes branches whose condition is a bool literal, and branches left with nothing to do. A
 * constant if is replaced by its chosen block, moved in front of it; a constant ternary is
 * replaced by its chosen operand; a loop whose condition is false is dropped. An if or loop with
 * empty bodies goes too, unless something it runs writes outside the current block's locals or
 * calls a function; the visits record this in external_side_effects, with in_condition set while a
 * condition is walked. Removals are collected during the walk and done by NodeRemover afterwards.
 */
#include "gl/glsl/constant_condition_eliminator.h"

#include <string>

#include "gl/glsl/node_remover.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/scope_move.h"

namespace Qel::GL::SL {

namespace {

// The bool literal a condition is, or null.
const Literal *constant_condition(const RefPtr<Expression> &condition) {
  auto *literal = exact_cast<const Literal>(condition.get());
  return literal && literal->value.check_type<bool>() ? literal : nullptr;
}

bool is_true(const Literal &literal) { return literal.value.value<bool>(); }

}  // namespace

bool ConstantConditionEliminator::apply(Stage &s) {
  stage = &s;
  s.content.visit(*this);
  NodeRemover().apply(s, nodes_to_remove);
  // A true result makes the pipeline resolve blocks and variables again.
  return !nodes_to_remove.empty();
}

void ConstantConditionEliminator::visit(RefPtr<Expression> &expression) {
  // The result is cleared first, so one left over from another expression is never applied here.
  ternary_result.reset();
  expression->visit(*this);
  // The chosen operand may itself be a ternary to resolve, and is walked like any other.
  while (ternary_result) {
    expression = std::move(ternary_result);
    expression->visit(*this);
  }
}

void ConstantConditionEliminator::visit(Block &block) {
  // current_statement marks where move_in_front inserts a chosen branch. It is restored
  // afterwards, so the enclosing block's walk keeps its own position.
  if (&block != current_block)
    enter(block);
  BlockScope scope(current_block, &block);
  auto saved = current_statement;
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    current_statement = i;
    (*i)->visit(*this);
  }
  current_statement = saved;
}

bool ConstantConditionEliminator::is_local(const VariableDeclaration *variable) const {
  if (!variable)
    return false;
  // Only the declaration found under its name in the current block counts, so a variable of an
  // outer block, or a shadowed one, is external.
  auto found = current_block->variables.find(variable->name);
  return found != current_block->variables.end() && found->second == variable;
}

void ConstantConditionEliminator::visit(UnaryExpression &unary) {
  // token[1] is '+' for ++ and '-' for --; every other unary operator is only walked.
  const char step = unary.oper->token[1];
  if (step != '+' && step != '-') {
    TraversingVisitor::visit(unary);
    return;
  }
  // Stepping an element or a member changes storage this pass does not follow.
  auto *reference = exact_cast<VariableReference>(unary.expression.get());
  if (in_condition || !reference || !is_local(reference->declaration))
    external_side_effects = true;
}

void ConstantConditionEliminator::visit(Assignment &assignment) {
  // Any assignment inside a condition counts as external, as does one to a non-local. For example,
  // if ((g = 1) > 0) {} is kept although both bodies are empty.
  if (in_condition || !is_local(assignment.target.declaration))
    external_side_effects = true;
  TraversingVisitor::visit(assignment);
}

void ConstantConditionEliminator::visit(TernaryExpression &ternary) {
  if (const Literal *condition = constant_condition(ternary.condition))
    ternary_result = is_true(*condition) ? ternary.true_expr : ternary.false_expr;
  else
    TraversingVisitor::visit(ternary);
}

void ConstantConditionEliminator::visit(FunctionCall &call) {
  // A constructor only builds a value.
  if (!call.constructor)
    external_side_effects = true;
  TraversingVisitor::visit(call);
}

void ConstantConditionEliminator::move_in_front(Block &branch) {
  move_into_scope(*stage, branch, *current_block, current_statement);
}

void ConstantConditionEliminator::visit(Conditional &conditional) {
  if (const Literal *condition = constant_condition(conditional.condition)) {
    // For example, if (false) { a; } else { b; } leaves b; where the if stood; the other branch
    // goes with the removed conditional.
    move_in_front(is_true(*condition) ? conditional.body : conditional.else_body);
    nodes_to_remove.insert(&conditional);
    return;
  }
  // From here on, side effects are counted over this conditional's condition and both of its
  // bodies.
  external_side_effects = false;
  in_condition = true;
  visit(conditional.condition);
  in_condition = false;
  conditional.body.visit(*this);
  conditional.else_body.visit(*this);
  if (conditional.body.body.empty() && conditional.else_body.body.empty() && !external_side_effects)
    nodes_to_remove.insert(&conditional);
}

void ConstantConditionEliminator::visit(Iteration &iteration) {
  const Literal *condition = iteration.condition ? constant_condition(iteration.condition) : nullptr;
  // A loop without a condition is never constant. Only a false literal removes the loop, since a
  // true one still runs the body.
  if (condition && !is_true(*condition)) {
    nodes_to_remove.insert(&iteration);
    return;
  }
  external_side_effects = false;
  TraversingVisitor::visit(iteration);
  // An empty body is not enough: anything the walk met that writes outside the block or calls a
  // function keeps the loop.
  if (iteration.body.body.empty() && !external_side_effects)
    nodes_to_remove.insert(&iteration);
}

}  // namespace Qel::GL::SL
