#ifndef QEL_GL_GLSL_LAYOUT_DEFAULTER_H
#define QEL_GL_GLSL_LAYOUT_DEFAULTER_H

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Gives a tessellation evaluation stage's first input layout statement the winding "ccw"
// and the spacing "equal_spacing" when no input layout of the stage names one.
class LayoutDefaulter : private TraversingVisitor {
public:
  void apply(Stage &stage);

private:
  void visit(InterfaceLayout &layout) override;

  InterfaceLayout *in_layout = nullptr;
  bool need_winding = true;
  bool need_spacing = true;
};

}  // namespace Qel::GL::SL

#endif
