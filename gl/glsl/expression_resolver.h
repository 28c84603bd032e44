#ifndef QEL_GL_GLSL_EXPRESSION_RESOLVER_H
#define QEL_GL_GLSL_EXPRESSION_RESOLVER_H

#include <list>
#include <string>
#include <unordered_set>
#include <vector>

#include "gl/glsl/module.h"
#include "gl/glsl/overload_selection.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Gives every expression of a stage its type and lvalue flag, and makes implicit
// conversions explicit as constructor calls of the wanted type: of operands, arguments,
// initialisers and returned values. Brings constructor calls into the forms the back
// ends emit: scalar and vector arguments converted to the element type, vectors cut to
// the components needed, a matrix made from a larger matrix reading the columns of a
// temporary ("_temp") declared in front of the statement, and a matrix made from
// components getting one column constructor per column. Links a call the function
// resolver has not linked yet as that resolver would, among the functions declared in
// front of it, so that a nesting of calls is typed in one run rather than one per level.
class ExpressionResolver : private TraversingVisitor {
public:
  // True when some type or lvalue flag changed or the tree was rewritten.
  bool apply(Stage &stage);
  // Whether the last run changed what the variable and function resolvers read: the
  // tree, a call's link, or the type of a call argument or of a member access's left side.
  bool changed_links_input() const { return links_stale; }

private:
  enum Compatibility { NONE, SAME, LEFT, RIGHT };
  using StatementPosition = std::list<RefPtr<Statement>>::iterator;

  void visit(Block &block) override;
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Return &ret) override;

  void resolve(Expression &expression, TypeDeclaration *type, bool lvalue);
  void rewritten();
  BasicTypeDeclaration *find_type(std::uint32_t kind, std::uint32_t size, bool sign) const;
  BasicTypeDeclaration *find_type(const BasicTypeDeclaration &element, std::uint32_t kind,
                                  std::uint32_t size) const;
  void convert_to(RefPtr<Expression> &slot, BasicTypeDeclaration &type);
  bool convert_elements(RefPtr<Expression> &slot, BasicTypeDeclaration &element);
  void truncate_vector(RefPtr<Expression> &slot, std::uint32_t count);
  void convert_to_declared(RefPtr<Expression> &slot, TypeDeclaration *declared);
  void visit_binary(BinaryExpression &binary, bool assignment);
  void resolve_shift(BinaryExpression &binary, BasicTypeDeclaration &left, BasicTypeDeclaration &right, bool assignment);
  void visit_call(FunctionCall &call);
  void select_declaration(FunctionCall &call);

  void visit_constructor(FunctionCall &call);
  void construct_scalar(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components);
  void construct_vector(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components);
  void construct_matrix(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components);
  void construct_from_matrix(FunctionCall &call, BasicTypeDeclaration &type, BasicTypeDeclaration &source);
  void construct_from_columns(FunctionCall &call, BasicTypeDeclaration &type);
  std::string get_temporary_name();

  Stage *stage = nullptr;
  FunctionDeclaration *current_function = nullptr;
  // The functions declared so far in this run, which a call may be linked to.
  std::unordered_set<const FunctionDeclaration *> declared_functions;
  OverloadSelection overloads{&declared_functions};
  std::vector<BasicTypeDeclaration *> basic_types;
  // Statements made for an expression go in front of insert_point in insert_block.
  Block *insert_block = nullptr;
  StatementPosition insert_point;
  bool any_resolved = false;
  bool links_stale = false;
};

}  // namespace Qel::GL::SL

#endif
