/*
 * Collects the declarations of variables written inside a node: the left side of an assignment and
 * the operand of ++ or --. A flag is set while those places are visited, and each variable
 * reference reached under it is recorded.
 */
#include "gl/glsl/assignment_collector.h"

#include <cstring>
#include <utility>

#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

namespace {

bool is_increment_or_decrement(const Operator *oper) {
  return oper && (!std::strcmp(oper->token, "++") || !std::strcmp(oper->token, "--"));
}

}  // namespace

std::set<Node *> AssignmentCollector::apply(Node &node) {
  node.visit(*this);
  return assigned;
}

void AssignmentCollector::visit(VariableReference &reference) {
  if (assignment_target && reference.declaration)
    assigned.insert(reference.declaration);
}

void AssignmentCollector::visit(UnaryExpression &unary) {
  // Any other unary operator clears the flag, so its operand counts as read.
  bool outer = std::exchange(assignment_target, is_increment_or_decrement(unary.oper));
  TraversingVisitor::visit(unary);
  assignment_target = outer;
}

void AssignmentCollector::visit(BinaryExpression &binary) {
  visit(binary.left);
  // A subscript's index is read, not written.
  bool outer = std::exchange(assignment_target, false);
  visit(binary.right);
  assignment_target = outer;
}

void AssignmentCollector::visit(Assignment &assignment) {
  bool outer = std::exchange(assignment_target, true);
  visit(assignment.left);
  assignment_target = outer;
  // The right side keeps the enclosing flag, so a = b records a but not b.
  visit(assignment.right);
}

}  // namespace Qel::GL::SL
