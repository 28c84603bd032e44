#ifndef QEL_GL_GLSL_NODE_REMOVER_H
#define QEL_GL_GLSL_NODE_REMOVER_H

#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Deletes a set of nodes from a stage: listed statements leave their blocks, listed
// declarations leave the stage's name maps and their block's variables, a listed
// initialiser leaves its variable and a listed init statement its loop. A map entry is
// erased only when it still refers to the removed node, so an entry that meanwhile names
// another declaration of the same name stays. Struct members are not walked: they go with
// their struct.
class NodeRemover : private TraversingVisitor {
public:
  void apply(Stage &stage, const std::set<Node *> &to_remove);

private:
  void visit(RefPtr<Expression> &expression) override;
  void visit(Block &block) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Iteration &iteration) override;

  bool is_listed(const Node *node) const;
  void remove_type(TypeDeclaration &type);
  // Erases the interface block map entries of a block instance and unlinks the two.
  void remove_interface_block(VariableDeclaration &instance, StructDeclaration &block);

  Stage *stage = nullptr;
  const std::set<Node *> *to_remove = nullptr;
};

}  // namespace Qel::GL::SL

#endif
