#ifndef QEL_GL_GLSL_EXPRESSION_INLINER_H
#define QEL_GL_GLSL_EXPRESSION_INLINER_H

#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Puts the value given to a local variable or constant into the places that read it: a
// literal or plain variable into every read that surely sees it, any other value only
// when it is read exactly once. A value is not copied past a write to what it reads,
// into a loop it was given outside of, out of the block that gave it, or into an "out"
// or "inout" argument; a value with side effects is never copied. The declarations and
// assignments left unread are for the unused-variable removal.
class ExpressionInliner : private TraversingVisitor {
public:
  bool apply(Stage &stage);

private:
  struct ExpressionUse {
    RefPtr<Expression> *reference = nullptr;
    Block *ref_scope = nullptr;
    bool blocked = false;
    // The innermost value given to a variable that holds this read, as an index into
    // value_frames; -1 outside of one.
    int value_frame = -1;
  };

  // A value given to a variable, within the value given around it (parent, -1 for none).
  struct ValueFrame {
    const Expression *value = nullptr;
    int parent = -1;
  };

  struct ExpressionInfo {
    Assignment::Target target;
    RefPtr<Expression> expression;
    Block *assign_scope = nullptr;
    std::vector<ExpressionUse> uses;
    bool trivial = false;
    bool blocked = false;
    // What the value reads, for blocking it when one of them is written.
    std::set<VariableDeclaration *> reads;
    // A call of a user function may write what the value reads.
    bool reads_writable_global = false;
    // Derivatives and implicit-level texture lookups give other results in other flow.
    bool needs_same_block = false;
  };

  void visit(RefPtr<Expression> &expression) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(VariableDeclaration &variable) override;
  void visit(Iteration &iteration) override;

  // Visits a value given to a variable, noting it as the frame of the reads inside it.
  void visit_value(RefPtr<Expression> &value);
  bool is_tracked(const VariableDeclaration &variable) const;
  ExpressionInfo &add_info(const Assignment::Target &target, const RefPtr<Expression> &value);
  // Blocks every value that a write to the variable (or to the given part of it) may
  // change, and the reads in enclosing loops that would see the write next round.
  void note_write(VariableDeclaration &variable, const Assignment::Target *target);
  void block(ExpressionInfo &info);
  void block_global_readers();
  bool use_blocked(const ExpressionInfo &info) const;
  // Whether the name of a variable the value reads stands for another declaration here;
  // for an anonymous block, the name of any of its members.
  bool name_taken_at_use(const VariableDeclaration &read) const;
  // Whether the read lies inside a value that this run copies elsewhere.
  bool inside_moved_value(const ExpressionUse &use, const std::set<const Expression *> &moved) const;

  std::list<ExpressionInfo> expressions;
  // The values that read each variable, and those that read a global that may be written.
  std::unordered_map<const VariableDeclaration *, std::vector<ExpressionInfo *>> readers;
  std::vector<ExpressionInfo *> global_readers;
  std::vector<ValueFrame> value_frames;
  int value_frame = -1;
  std::map<Assignment::Target, ExpressionInfo *> assignments;
  ExpressionInfo *ref_info = nullptr;
  bool trivial = false;
  bool reading = true;
  bool writing = false;
  bool in_loop_init = false;
  // Inside an operand that runs only for some values of another.
  bool may_be_skipped = false;
  Block *iteration_body = nullptr;
  // Bodies of the loops being visited, outermost first.
  std::vector<Block *> loop_bodies;
  std::set<const VariableDeclaration *> locals;
  const Block *globals = nullptr;
};

}  // namespace Qel::GL::SL

#endif
