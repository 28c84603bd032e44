#ifndef QEL_GL_GLSL_NODE_REORDERER_H
#define QEL_GL_GLSL_NODE_REORDERER_H

#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Moves the listed statements that stand after a reference statement in its block to
// just in front of it, keeping their order. Listed statements before the reference, or
// in other blocks, stay where they are. The nodes themselves are moved, not copied.
class NodeReorderer : private TraversingVisitor {
public:
  void apply(Stage &stage, Node &reorder_before, const std::set<Node *> &to_reorder);

private:
  void visit(Block &block) override;

  Node *reorder_before = nullptr;
  const std::set<Node *> *to_reorder = nullptr;
};

}  // namespace Qel::GL::SL

#endif
