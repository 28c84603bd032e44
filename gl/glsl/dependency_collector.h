#ifndef QEL_GL_GLSL_DEPENDENCY_COLLECTOR_H
#define QEL_GL_GLSL_DEPENDENCY_COLLECTOR_H

#include <set>

#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Finds the declarations a node needs: the variables it refers to that it does not declare
// itself, their types, the functions it calls, and transitively what those need. Applied
// to a function definition it gives the globals, types and called functions the function
// uses, each once; recursion ends at functions already walked. A second apply adds to the
// first and does not walk anything the first walked.
class DependencyCollector : private TraversingVisitor {
public:
  std::set<Node *> apply(Node &node);

private:
  void visit(VariableReference &reference) override;
  void visit(FunctionCall &call) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  std::set<Node *> dependencies;
  std::set<Node *> visited_declarations;
  std::set<Node *> visited_functions;
};

}  // namespace Qel::GL::SL

#endif
