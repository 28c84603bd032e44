#ifndef QEL_GL_GLSL_PRECISION_CONVERTER_H
#define QEL_GL_GLSL_PRECISION_CONVERTER_H

#include <list>
#include <set>
#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// For OpenGL ES, gives every scalar and image type that a declaration uses a default
// precision statement before its first use, where the stage has none yet: mediump for
// numbers in fragment stages, highp in other stages, lowp for images. Declarations of the
// built-in module are never written and ask for nothing. For every other api, removes
// the precision statements and the declarations' precision qualifiers.
class PrecisionConverter : private TraversingVisitor {
public:
  void apply(Stage &stage);

private:
  void visit(Block &block) override;
  void visit(Precision &precision) override;
  void visit(VariableDeclaration &variable) override;

  Stage *stage = nullptr;
  std::set<std::string> precision_types;
  // The top-level statement being visited; new statements go before it.
  std::list<RefPtr<Statement>>::iterator insertion_point;
  std::set<Node *> nodes_to_remove;
};

}  // namespace Qel::GL::SL

#endif
