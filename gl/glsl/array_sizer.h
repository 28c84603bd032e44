#ifndef QEL_GL_GLSL_ARRAY_SIZER_H
#define QEL_GL_GLSL_ARRAY_SIZER_H

#include <cstdint>
#include <map>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Sizes the unsized arrays of a stage: a geometry stage's inputs by the vertex count of
// its input primitive, a tessellation control stage's per-vertex outputs by its output
// patch size, tessellation per-vertex inputs by gl_MaxPatchVertices for SPIR-V only (GLSL
// sizes them itself), other arrays by the highest constant subscript used on them plus
// one, and built-in ("gl_") arrays never indexed by a constant 1. Other arrays indexed
// only by variables stay unsized.
class ArraySizer : private TraversingVisitor {
public:
  void apply(Stage &stage);

private:
  using TraversingVisitor::visit;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(InterfaceLayout &layout) override;
  void visit(VariableDeclaration &variable) override;

  // -1 until a constant subscript is seen.
  std::map<VariableDeclaration *, std::int32_t> indices;
  // The lowest value of gl_MaxPatchVertices an implementation may have.
  static constexpr std::int32_t max_patch_vertices = 32;
  std::int32_t input_size = 0;
  std::int32_t output_size = 0;
  // What the expression just visited names.
  VariableDeclaration *r_declaration = nullptr;
};

}  // namespace Qel::GL::SL

#endif
