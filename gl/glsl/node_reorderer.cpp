/*
 * Moves listed statements that follow a reference statement in its block to just before it,
 * walking every block. Nested blocks are handled before their own statements move.
 */
#include "gl/glsl/node_reorderer.h"

#include <iterator>

namespace Qel::GL::SL {

void NodeReorderer::apply(Stage &stage, Node &before, const std::set<Node *> &nodes) {
  reorder_before = &before;
  to_reorder = &nodes;
  stage.content.visit(*this);
}

void NodeReorderer::visit(Block &block) {
  auto insert_point = block.body.end();
  for (auto i = block.body.begin(); i != block.body.end();) {
    (*i)->visit(*this);
    auto next = std::next(i);
    // Nothing moves until the reference is found. For the body a, R, b, c with b and c listed, the
    // result is a, b, c, R. next is taken before the splice relinks i.
    if (insert_point == block.body.end()) {
      if (i->get() == reorder_before)
        insert_point = i;
    } else if (to_reorder->count(i->get())) {
      block.body.splice(insert_point, block.body, i);
    }
    i = next;
  }
}

}  // namespace Qel::GL::SL
