#ifndef QEL_GL_GLSL_QUALIFIER_CONVERTER_H
#define QEL_GL_GLSL_QUALIFIER_CONVERTER_H

#include "gl/glsl/feature_converter.h"

namespace Qel::GL::SL {

// Keeps the layout, interpolation and sampling qualifiers the target can write, recording
// what they need, and erases the others; an interpolation the target lacks is an error. An erased vertex input or fragment output location, a
// sampler binding and a block binding move into the stage's maps, for the program to
// apply through the api. Also counts the stage's clip distances.
class QualifierConverter : public FeatureConverter {
private:
  using TraversingVisitor::visit;

  void visit(VariableDeclaration &variable) override;
  void visit_stage() override;

  // Whether the qualifier stays; records the value of one that goes where it can.
  bool keep_location(VariableDeclaration &variable, const Layout::Qualifier &location);
  bool keep_binding(VariableDeclaration &variable, const Layout::Qualifier &binding);
  void convert_interpolation(VariableDeclaration &variable);
};

}  // namespace Qel::GL::SL

#endif
