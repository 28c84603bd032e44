#ifndef QEL_GL_GLSL_IDENTIFIER_VALIDATOR_H
#define QEL_GL_GLSL_IDENTIFIER_VALIDATOR_H

#include <map>
#include <string>

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Reports names defined twice in one scope (types, variables, the members of anonymous
// interface blocks, functions and the bodies of one signature), interface blocks declared
// twice, and overloads of one signature with different return types. An inner block may
// define again what an enclosing one defines.
class IdentifierValidator : public Validator {
private:
  using Validator::visit;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  virtual void visit(TypeDeclaration &type);

  Statement *find_definition(const std::string &name);
  void record_definition(const std::string &name, Statement &node);
  void check_definition(const std::string &name, Statement &node);
  void multiple_definition(const std::string &what, Node &node, Node &previous);

  std::map<Block *, std::map<std::string, Statement *>> declared;
  std::map<std::string, VariableDeclaration *> interface_blocks;
  std::map<std::string, FunctionDeclaration *> overloads;
};

}  // namespace Qel::GL::SL

#endif
