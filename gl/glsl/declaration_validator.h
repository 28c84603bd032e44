#ifndef QEL_GL_GLSL_DECLARATION_VALIDATOR_H
#define QEL_GL_GLSL_DECLARATION_VALIDATOR_H

#include <cstdint>
#include <string>

#include "gl/glsl/features.h"
#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Checks every declaration of a stage against the place it stands in: the layout
// qualifiers each place allows and whether they take a value, constant, interpolation,
// sampling and interface qualifiers, the types a variable may have, array sizes and
// initialisers, the base types of type declarations, and the layouts a stage type needs
// (primitives, vertex counts, workgroup size).
class DeclarationValidator : public Validator {
public:
  enum ScopeType : std::uint32_t { GLOBAL, STRUCT, INTERFACE_BLOCK, FUNCTION_PARAM, FUNCTION };

  void apply(Stage &stage, const Features &features);

  static const char *describe_declaration(ScopeType scope);

private:
  using Validator::visit;
  void visit(InterfaceLayout &layout) override;
  void visit(Layout &layout) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  // Why the qualifier is refused, empty when it is allowed; sets requires_value.
  std::string check_qualifier(const Layout::Qualifier &qualifier, bool &requires_value);
  std::string default_description() const;
  void check_interpolation(VariableDeclaration &variable);
  void check_type(VariableDeclaration &variable);
  void check_stage_layouts();
  // Refuses a name of the module that the target's language reserves.
  void check_name(Node &node, const std::string &name);

  Features features;
  ScopeType scope_type = GLOBAL;
  InterfaceLayout *iface_layout = nullptr;
  VariableDeclaration *iface_block = nullptr;
  VariableDeclaration *variable = nullptr;
  bool have_input_primitive = false;
  bool have_output_primitive = false;
  bool have_output_vertex_count = false;
  bool have_workgroup_size = false;
};

}  // namespace Qel::GL::SL

#endif
