#ifndef QEL_GL_GLSL_ASSIGNMENT_COLLECTOR_H
#define QEL_GL_GLSL_ASSIGNMENT_COLLECTOR_H

#include <set>

#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Finds the variables a node writes: the variable under the left side of each assignment
// (through member accesses, swizzles and subscripts, but not their indices) and the
// operand of each increment and decrement. Arguments to output parameters of called
// functions are not counted. A second apply adds to the first.
class AssignmentCollector : private TraversingVisitor {
public:
  std::set<Node *> apply(Node &node);

private:
  using TraversingVisitor::visit;
  void visit(VariableReference &reference) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;

  // The walk is inside the written part of an assignment or increment.
  bool assignment_target = false;
  std::set<Node *> assigned;
};

}  // namespace Qel::GL::SL

#endif
