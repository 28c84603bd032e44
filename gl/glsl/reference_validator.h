#ifndef QEL_GL_GLSL_REFERENCE_VALIDATOR_H
#define QEL_GL_GLSL_REFERENCE_VALIDATOR_H

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Reports every type, member, variable and function name that resolution left unlinked,
// calls that match no overload or constructor, and inputs that no output of the previous
// stage feeds.
class ReferenceValidator : public Validator {
private:
  using Validator::visit;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(FunctionCall &call) override;

  // A parameter's "in" is its direction, not a stage input.
  bool is_parameter(const VariableDeclaration &declaration) const;

  FunctionDeclaration *current_function = nullptr;
};

}  // namespace Qel::GL::SL

#endif
