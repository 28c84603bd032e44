/*
 * Finds a node's concrete class without RTTI. class_name passes a fresh ClassNamer to the node's
 * visit. The node dispatches to the override for its own class, and that override stores the class
 * name. The result is reliable only if each node class calls the override for itself, which
 * syntax_test checks for every class.
 */
#include "tests/gl/glsl/syntax_helpers.h"

namespace QelTest {

namespace {

using namespace Qel::GL::SL;

// There is one override per node class, 25 in all, and each only records a name.
struct ClassNamer : NodeVisitor {
  void visit(Block &) override { name = "Block"; }
  void visit(Literal &) override { name = "Literal"; }
  void visit(VariableReference &) override { name = "VariableReference"; }
  void visit(MemberAccess &) override { name = "MemberAccess"; }
  void visit(Swizzle &) override { name = "Swizzle"; }
  void visit(UnaryExpression &) override { name = "UnaryExpression"; }
  void visit(BinaryExpression &) override { name = "BinaryExpression"; }
  void visit(Assignment &) override { name = "Assignment"; }
  void visit(TernaryExpression &) override { name = "TernaryExpression"; }
  void visit(FunctionCall &) override { name = "FunctionCall"; }
  void visit(ExpressionStatement &) override { name = "ExpressionStatement"; }
  void visit(Import &) override { name = "Import"; }
  void visit(Precision &) override { name = "Precision"; }
  void visit(Layout &) override { name = "Layout"; }
  void visit(InterfaceLayout &) override { name = "InterfaceLayout"; }
  void visit(BasicTypeDeclaration &) override { name = "BasicTypeDeclaration"; }
  void visit(ImageTypeDeclaration &) override { name = "ImageTypeDeclaration"; }
  void visit(StructDeclaration &) override { name = "StructDeclaration"; }
  void visit(VariableDeclaration &) override { name = "VariableDeclaration"; }
  void visit(FunctionDeclaration &) override { name = "FunctionDeclaration"; }
  void visit(Conditional &) override { name = "Conditional"; }
  void visit(Iteration &) override { name = "Iteration"; }
  void visit(Passthrough &) override { name = "Passthrough"; }
  void visit(Return &) override { name = "Return"; }
  void visit(Jump &) override { name = "Jump"; }

  // This value stays if the node's visit calls none of the overrides.
  std::string name = "(none)";
};

}  // namespace

// A new namer per call, so no name carries over from an earlier node.
std::string class_name(Node &node) {
  ClassNamer namer;
  node.visit(namer);
  return namer.name;
}

}  // namespace QelTest
