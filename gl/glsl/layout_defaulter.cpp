/*
 * Visits a tessellation evaluation stage's tree and remembers its first "in" layout statement. It
 * also notes whether any "in" layout already names a winding or a spacing, then appends the
 * missing defaults to that first statement.
 */
#include "gl/glsl/layout_defaulter.h"

namespace Qel::GL::SL {

void LayoutDefaulter::apply(Stage &stage) {
  if (stage.type != Stage::TESS_EVAL)
    return;
  // The whole tree must be visited before appending, since any later input layout may still name a
  // winding or a spacing.
  stage.content.visit(*this);
  if (!in_layout)
    return;
  if (need_winding)
    in_layout->layout.qualifiers.push_back({"ccw", false, 0});
  if (need_spacing)
    in_layout->layout.qualifiers.push_back({"equal_spacing", false, 0});
}

void LayoutDefaulter::visit(InterfaceLayout &layout) {
  if (layout.interface != "in")
    return;
  if (!in_layout)
    in_layout = &layout;
  for (const Layout::Qualifier &qualifier : layout.layout.qualifiers) {
    if (qualifier.name == "cw" || qualifier.name == "ccw")
      need_winding = false;
    else if (qualifier.name == "equal_spacing" || qualifier.name == "fractional_odd_spacing" ||
             qualifier.name == "fractional_even_spacing")
      need_spacing = false;
  }
}

}  // namespace Qel::GL::SL
