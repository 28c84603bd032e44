#ifndef QEL_GL_GLSL_DEPTH_RANGE_CONVERTER_H
#define QEL_GL_GLSL_DEPTH_RANGE_CONVERTER_H

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Shaders write clip-space depth from 0 to w; OpenGL and OpenGL ES clip from -w to w.
// For those apis the last stage that writes gl_Position gets
// gl_Position.z = gl_Position.z*2.0-gl_Position.w after its last write in main, before
// every return of main and before every EmitVertex that follow a write. The new nodes are
// unresolved. One converter serves one apply.
class DepthRangeConverter : private TraversingVisitor {
public:
  void apply(Module &module, const Features &features);

private:
  using TraversingVisitor::visit;

  void visit(Block &block) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(Assignment &assignment) override;
  void visit(FunctionCall &call) override;
  void visit(FunctionDeclaration &function) override;

  static RefPtr<Statement> create_conversion();

  bool assignment_target = false;
  bool r_per_vertex_reference = false;
  bool r_position = false;
  bool emit_vertex_called = false;
  bool position_assigned = false;
  // The conversion follows the last write of gl_Position seen so far.
  bool converted = false;
  // The body of the main function being visited, else null.
  Block *main_body = nullptr;
};

}  // namespace Qel::GL::SL

#endif
