#ifndef QEL_GL_GLSL_UNUSED_FUNCTION_REMOVER_H
#define QEL_GL_GLSL_UNUSED_FUNCTION_REMOVER_H

#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Deletes the functions that no call before them in the stage reaches, and "main" once its
// body is empty. A function called only from a deleted one goes in a later run.
class UnusedFunctionRemover : private TraversingVisitor {
public:
  // True when something was deleted.
  bool apply(Stage &stage);

private:
  void visit(FunctionCall &call) override;
  void visit(FunctionDeclaration &function) override;

  std::set<Node *> nodes_to_remove;
  // Definitions called through a separate declaration.
  std::set<FunctionDeclaration *> used_definitions;
};

}  // namespace Qel::GL::SL

#endif
