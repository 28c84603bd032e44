/*
 * Walks each block while reachable holds; a return, jump, or conditional whose branches both end
 * clears it, and the rest of that block is collected for NodeRemover.
 */
#include "gl/glsl/unreachable_code_remover.h"

#include "gl/glsl/node_remover.h"

namespace Qel::GL::SL {

bool UnreachableCodeRemover::apply(Stage &stage) {
  stage.content.visit(*this);
  NodeRemover().apply(stage, nodes_to_remove);
  return !nodes_to_remove.empty();
}

void UnreachableCodeRemover::visit(Block &block) {
  if (&block != current_block)
    enter(block);
  BlockScope scope(current_block, &block);
  auto i = block.body.begin();
  for (; reachable && i != block.body.end(); ++i)
    (*i)->visit(*this);
  // Example: in { a; return; b; c; } the loop stops after visiting return, so b and c are
  // collected.
  for (; i != block.body.end(); ++i)
    nodes_to_remove.insert(i->get());
}

void UnreachableCodeRemover::visit(FunctionDeclaration &function) {
  TraversingVisitor::visit(function);
  reachable = true;
}

void UnreachableCodeRemover::visit(Conditional &conditional) {
  conditional.body.visit(*this);
  const bool after_body = reachable;
  reachable = true;
  conditional.else_body.visit(*this);
  // An empty else falls through, so if (x) return; leaves what follows reachable.
  reachable = reachable || after_body;
}

void UnreachableCodeRemover::visit(Iteration &iteration) {
  TraversingVisitor::visit(iteration);
  reachable = true;
}

void UnreachableCodeRemover::visit(Return &) {
  reachable = false;
}

void UnreachableCodeRemover::visit(Jump &) {
  reachable = false;
}

}  // namespace Qel::GL::SL
