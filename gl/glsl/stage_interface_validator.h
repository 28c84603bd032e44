#ifndef QEL_GL_GLSL_STAGE_INTERFACE_VALIDATOR_H
#define QEL_GL_GLSL_STAGE_INTERFACE_VALIDATOR_H

#include <cstdint>
#include <map>
#include <string>

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Checks each input of a stage against the output of the previous stage linked to it
// (location, type, "patch"), and that no two variables of one interface share a location.
class StageInterfaceValidator : public Validator {
private:
  using Validator::visit;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  void check_link(VariableDeclaration &input, VariableDeclaration &output, std::int32_t location);

  std::map<std::string, std::map<std::uint32_t, VariableDeclaration *>> used_locations;
};

}  // namespace Qel::GL::SL

#endif
