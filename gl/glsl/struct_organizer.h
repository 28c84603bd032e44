#ifndef QEL_GL_GLSL_STRUCT_ORGANIZER_H
#define QEL_GL_GLSL_STRUCT_ORGANIZER_H

#include <cstdint>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Gives every member of every struct and interface block an explicit "offset", in
// declaration order from the members' sizes and alignments (an "offset" already there
// moves the member forward, never back), and every matrix member without a majority
// the majority of its block, else "column_major": SPIR-V knows no implicit layout.
class StructOrganizer : private TraversingVisitor {
public:
  void apply(Stage &stage);

private:
  using TraversingVisitor::visit;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;

  // The offset of the next member; -1 outside a struct.
  std::int32_t offset = -1;
  // For matrix members that give none.
  const char *majority = "column_major";
};

}  // namespace Qel::GL::SL

#endif
