/*
 * Sets each block's parent to the block that encloses it during the walk, and reports whether any
 * link moved.
 */
#include "gl/glsl/block_hierarchy_resolver.h"

namespace Qel::GL::SL {

bool BlockHierarchyResolver::apply(Stage &stage) {
  any_resolved = false;
  stage.content.visit(*this);
  return any_resolved;
}

// Expressions hold no blocks.
void BlockHierarchyResolver::visit(RefPtr<Expression> &) {}

void BlockHierarchyResolver::enter(Block &block) {
  // A second run over an unchanged tree returns false.
  if (block.parent != current_block)
    any_resolved = true;
  block.parent = current_block;
}

}  // namespace Qel::GL::SL
