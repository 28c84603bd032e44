#ifndef QEL_GL_GLSL_STRUCTURAL_FEATURE_CONVERTER_H
#define QEL_GL_GLSL_STRUCTURAL_FEATURE_CONVERTER_H

#include <list>
#include <set>

#include "gl/glsl/feature_converter.h"

namespace Qel::GL::SL {

// Rewrites what an older target lacks: interface blocks it cannot have become plain
// variables, a fragment output becomes gl_FragColor before unified in/out syntax, the
// unified texture functions get their per-dimension names before unified sampling, and
// stages, built-in functions, variables, types and operators the target lacks are
// reported, as are integer values passed between stages without integer varyings and
// images OpenGL ES cannot both read and write.
// Integer varyings get "flat". The stage's variables and functions must be
// resolved again afterwards to bind what was renamed.
class StructuralFeatureConverter : public FeatureConverter {
private:
  using TraversingVisitor::visit;

  void visit(Block &block) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Assignment &assignment) override;
  void visit(FunctionCall &call) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(RefPtr<Expression> &expression) override;
  void visit_stage() override;

  void convert_interface_block(VariableDeclaration &instance);
  void convert_integer_interface(VariableDeclaration &variable);
  // OpenGL ES lets only some formats be read and written through one image.
  void check_image_format(const VariableDeclaration &variable);
  // The leading components of a vector, as a value of the type: the part of gl_FragColor a
  // narrower output stands for, the depth comparison of an old shadow lookup.
  RefPtr<Expression> leading_components(const RefPtr<Expression> &vector, std::uint32_t count,
                                        TypeDeclaration *type);
  void rename_texture_function(FunctionCall &call, const ImageTypeDeclaration &image);
  // Whether the target has the built-in function; records what it needs when it has.
  bool supports_builtin_function(const FunctionCall &call);
  // Reports, once per stage and type, a type along the chain of bases that the target lacks.
  void check_type(const Node &place, TypeDeclaration *type);
  void check_builtin_variable(const Node &place, const std::string &name);
  // An error reported once per stage for its message.
  void add_error_once(const Node &place, const std::string &message);

  // The fragment output that becomes gl_FragColor.
  VariableDeclaration *frag_out = nullptr;
  // The top-level statement being visited; statements made at top level go before it.
  std::list<RefPtr<Statement>>::iterator insertion_point;
  std::set<Node *> nodes_to_remove;
  // Set by a visit whose expression is to be replaced by it.
  RefPtr<Expression> r_replacement;
  bool r_reference_removed = false;
  // Set by a visit of an expression that is to stand for part of its vector only, of that type.
  std::uint32_t r_leading_components = 0;
  TypeDeclaration *r_leading_type = nullptr;
  // The built-in module's declarations need no checks: only what the stage uses of them.
  bool in_builtin = false;
  // Parameters say "in" and "out" too, but only the stage's own globals are its interface.
  bool in_function = false;
  std::set<const TypeDeclaration *> checked_types;
  std::set<std::string> reported;
};

}  // namespace Qel::GL::SL

#endif
