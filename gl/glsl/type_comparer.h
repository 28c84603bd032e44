#ifndef QEL_GL_GLSL_TYPE_COMPARER_H
#define QEL_GL_GLSL_TYPE_COMPARER_H

#include "gl/glsl/node_visitor.h"
#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// Tells whether two types, or two declarations or constant expressions within types (such
// as array sizes), are structurally equal: basic and image types by their shape, structs
// by their members (not their names), variable declarations by name, arrayness, size and
// type, and expressions when they are made of equal integer literals and constants. It
// stops at the first difference. One comparer answers one question.
class TypeComparer : private NodeVisitor {
public:
  // Sets result; the same node is equal to itself.
  void apply(Node &first, Node &second);

  bool result = false;

private:
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;

  // The node met first, once its partner is the one visited; null in the first phase,
  // where the node visited becomes the one waiting for its partner.
  template <typename T>
  T *waiting_partner(T &node);
  // The same node, both null, or a comparison that finds them equal.
  bool equal_children(Node *a, Node *b);

  // The node waiting for its partner, its class tag, and the partner to visit next.
  Node *first = nullptr;
  Node *second = nullptr;
  int first_tag = 0;
};

}  // namespace Qel::GL::SL

#endif
