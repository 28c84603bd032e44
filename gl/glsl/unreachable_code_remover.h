#ifndef QEL_GL_GLSL_UNREACHABLE_CODE_REMOVER_H
#define QEL_GL_GLSL_UNREACHABLE_CODE_REMOVER_H

#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Deletes the statements that follow a return, break, continue or discard in the same
// block, and those after a conditional whose both branches end so.
class UnreachableCodeRemover : private TraversingVisitor {
public:
  // True when something was deleted.
  virtual bool apply(Stage &stage);

private:
  void visit(Block &block) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Return &ret) override;
  void visit(Jump &jump) override;

  bool reachable = true;
  std::set<Node *> nodes_to_remove;
};

}  // namespace Qel::GL::SL

#endif
