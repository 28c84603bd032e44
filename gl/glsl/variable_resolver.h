#ifndef QEL_GL_GLSL_VARIABLE_RESOLVER_H
#define QEL_GL_GLSL_VARIABLE_RESOLVER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/glsl/map_refill.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Links variable references and struct member accesses of a stage to their declarations
// and rebuilds every block's variable map and Stage::interface_blocks. Turns component
// accesses of scalars and vectors into swizzles and bare names of anonymous block
// members into member accesses of the block instance. Records the storage each
// assignment writes and whether its right side reads it. Merges redeclarations of
// built-in variables and blocks (layout and array size) and sized redeclarations of
// unsized arrays into the first declaration, and removes the redeclarations.
class VariableResolver : private TraversingVisitor {
public:
  // True when some link changed or the tree was rewritten.
  bool apply(Stage &stage);
  // Whether the last run replaced or removed nodes: the new nodes are linked and their
  // assignments' targets recorded by a run after the expression pass has typed them.
  bool rewrote_tree() const { return rewritten; }
  // Whether the last run gave an expression another type. It types the references and
  // member accesses it links as the expression pass would, so that an access of a
  // member of a member resolves in one run rather than one run of both passes per level.
  bool retyped() const { return any_typed; }

private:
  void enter(Block &block) override;
  void visit(RefPtr<Expression> &expression) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(VariableDeclaration &variable) override;

  void record_target_variable(VariableDeclaration *declaration);
  void type_expression(Expression &expression, TypeDeclaration *type, bool lvalue);
  void check_redeclaration(VariableDeclaration &variable, VariableDeclaration &existing,
                           const std::string &interface, VariableDeclaration *anonymous_block);
  void redeclare_block(VariableDeclaration &variable, VariableDeclaration &existing);
  void redeclare_builtin(VariableDeclaration &existing, VariableDeclaration &variable);
  void remove_redeclarations();

  Stage *stage = nullptr;
  MapRefill<NameMap<VariableDeclaration *>> variable_maps;
  RefPtr<Expression> replacement;
  bool any_resolved = false;
  bool rewritten = false;
  bool any_typed = false;
  bool record_target = false;
  bool self_referencing = false;
  Assignment::Target assignment_target;
  std::vector<VariableDeclaration *> redeclared_builtins;
  std::set<Node *> nodes_to_remove;
};

}  // namespace Qel::GL::SL

#endif
