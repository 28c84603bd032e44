#ifndef QEL_GL_GLSL_CONSTANT_ID_ASSIGNER_H
#define QEL_GL_GLSL_CONSTANT_ID_ASSIGNER_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Numbers every specialization constant declared with constant_id=auto: one name keeps
// one number in every stage, an explicit number of the same name wins, and otherwise the
// number is the FNV-1a hash of the name within the target's range, moved up past numbers
// already taken.
class ConstantIdAssigner : private TraversingVisitor {
public:
  void apply(Module &module, const Features &features);

private:
  void visit(VariableDeclaration &variable) override;

  std::set<std::uint32_t> used_ids;
  std::map<std::string, std::uint32_t> assigned_ids;
  std::vector<VariableDeclaration *> auto_constants;
};

}  // namespace Qel::GL::SL

#endif
