#ifndef QEL_GL_GLSL_BLOCK_HIERARCHY_RESOLVER_H
#define QEL_GL_GLSL_BLOCK_HIERARCHY_RESOLVER_H

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Links every block of a stage to the block that encloses it; the stage's content block
// gets none. Function parameters and loop headers belong to the body block.
class BlockHierarchyResolver : private TraversingVisitor {
public:
  // True when some link changed.
  bool apply(Stage &stage);

private:
  void visit(RefPtr<Expression> &expression) override;
  void enter(Block &block) override;

  bool any_resolved = false;
};

}  // namespace Qel::GL::SL

#endif
