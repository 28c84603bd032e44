#ifndef QEL_GL_GLSL_NODE_VISITOR_H
#define QEL_GL_GLSL_NODE_VISITOR_H

namespace Qel::GL::SL {

class Block;
class Literal;
class VariableReference;
class MemberAccess;
class Swizzle;
class UnaryExpression;
class BinaryExpression;
class Assignment;
class TernaryExpression;
class FunctionCall;
class ExpressionStatement;
class Import;
class Precision;
class Layout;
class InterfaceLayout;
class BasicTypeDeclaration;
class ImageTypeDeclaration;
class StructDeclaration;
class VariableDeclaration;
class FunctionDeclaration;
class Conditional;
class Iteration;
class Passthrough;
class Return;
class Jump;

// One operation per node class, each doing nothing, so a pass overrides only the classes
// it cares about. An Assignment reaches visit(Assignment&) alone, never the operation of
// its base class: a pass that handles binary expressions does not see assignments by
// accident. Node::visit calls these; nothing here descends into children.
class NodeVisitor {
public:
  virtual ~NodeVisitor();

  virtual void visit(Block &) {}
  virtual void visit(Literal &) {}
  virtual void visit(VariableReference &) {}
  virtual void visit(MemberAccess &) {}
  virtual void visit(Swizzle &) {}
  virtual void visit(UnaryExpression &) {}
  virtual void visit(BinaryExpression &) {}
  virtual void visit(Assignment &) {}
  virtual void visit(TernaryExpression &) {}
  virtual void visit(FunctionCall &) {}
  virtual void visit(ExpressionStatement &) {}
  virtual void visit(Import &) {}
  virtual void visit(Precision &) {}
  virtual void visit(Layout &) {}
  virtual void visit(InterfaceLayout &) {}
  virtual void visit(BasicTypeDeclaration &) {}
  virtual void visit(ImageTypeDeclaration &) {}
  virtual void visit(StructDeclaration &) {}
  virtual void visit(VariableDeclaration &) {}
  virtual void visit(FunctionDeclaration &) {}
  virtual void visit(Conditional &) {}
  virtual void visit(Iteration &) {}
  virtual void visit(Passthrough &) {}
  virtual void visit(Return &) {}
  virtual void visit(Jump &) {}
};

}  // namespace Qel::GL::SL

#endif
