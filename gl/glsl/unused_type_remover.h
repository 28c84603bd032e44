#ifndef QEL_GL_GLSL_UNUSED_TYPE_REMOVER_H
#define QEL_GL_GLSL_UNUSED_TYPE_REMOVER_H

#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Deletes the type declarations that nothing after them in the stage uses. A type used
// only by a deleted declaration goes in a later run.
class UnusedTypeRemover : private TraversingVisitor {
public:
  // True when something was deleted.
  bool apply(Stage &stage);

private:
  void visit(RefPtr<Expression> &expression) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  std::set<Node *> nodes_to_remove;
};

}  // namespace Qel::GL::SL

#endif
