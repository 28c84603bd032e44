#ifndef QEL_GL_GLSL_TRAVERSING_VISITOR_H
#define QEL_GL_GLSL_TRAVERSING_VISITOR_H

#include "core/refptr.h"
#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// A visitor that walks the whole tree below the node it visits, keeping track of the
// block being walked. Every expression child passes through visit(RefPtr<Expression>&),
// so a pass can replace an expression in place. A pass overrides the node classes it
// cares about and calls the operation of this class to go on below them.
//
// Function parameters and a loop's init statement are walked with the body as the
// current block, so their declarations land in the body's scope. A block's statements
// are taken one after the other: a visit may insert statements after the one being
// visited, but must not remove it (NodeRemover does removal).
class TraversingVisitor : public NodeVisitor {
public:
  using NodeVisitor::visit;

  // Called before the walk enters a block, while current_block is still the enclosing one.
  virtual void enter(Block &block);
  // Called with the owning pointer of every expression child; visits the expression.
  virtual void visit(RefPtr<Expression> &expression);

  void visit(Block &block) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(ExpressionStatement &statement) override;
  void visit(InterfaceLayout &layout) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Passthrough &passthrough) override;
  void visit(Return &ret) override;

protected:
  // Makes a block current for its lifetime and restores the previous one, also when a
  // visit throws.
  class BlockScope {
  public:
    BlockScope(Block *&current, Block *block) : current(current), saved(current) {
      current = block;
    }
    ~BlockScope() { current = saved; }
    BlockScope(const BlockScope &) = delete;
    BlockScope &operator=(const BlockScope &) = delete;

  private:
    Block *&current;
    Block *saved;
  };

  // The block whose statements are being walked; null outside a walk.
  Block *current_block = nullptr;
};

}  // namespace Qel::GL::SL

#endif
