#ifndef QEL_GL_GLSL_UNUSED_VARIABLE_REMOVER_H
#define QEL_GL_GLSL_UNUSED_VARIABLE_REMOVER_H

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Deletes variables nothing refers to, assignments and initialisers whose values nothing
// reads, and expression statements without effect. It follows which assignments may hold
// each variable's value at each point, through branches, loops and functions; the values
// of the stage's outputs, of buffer blocks and of out parameters that reach the end are
// read by whoever comes after. A variable whose assignments go stays until a later run.
class UnusedVariableRemover : private TraversingVisitor {
public:
  // True when something was deleted.
  bool apply(Stage &stage);

private:
  struct AssignmentInfo {
    // The expression statement, or the initialiser, to delete when nothing reads the value.
    Node *node = nullptr;
    Assignment::Target target;
    std::vector<Node *> used_by;
    std::uint32_t in_loop = 0;
  };

  // What holds for a variable wherever it is met; kept apart from the values, which are
  // copied at every branch.
  struct VariableInfo {
    bool initialized = false;
    bool output = false;
    bool referenced = false;
  };

  // The assignments whose value each variable may hold at this point; a variable
  // missing holds none.
  using VariableMap = std::map<VariableDeclaration *, std::vector<AssignmentInfo *>>;

  // The values at the jumps out of a loop's body.
  struct LoopExits {
    std::vector<VariableMap> breaks;
    std::vector<VariableMap> continues;
  };

  void keep_effectful_initializers();

  void record_assignment(const Assignment::Target &target, Node &node);
  void record_use(const Assignment::Target &target, Node &node);
  void merge_variables(const VariableMap &other);
  // Marks every assignment that may hold the variable's value here as read by the node,
  // without counting as a mention of the variable.
  void keep_reaching(VariableDeclaration &variable, Node &node);
  // What must survive leaving the current function at the node: outputs, its out
  // parameters, and globals another function reads.
  void keep_at_exit(Node &node);
  // Starts an access chain at its outermost step and records the read it makes.
  template <typename Visit>
  void access(Node &node, Assignment::Target::ChainType kind, std::uint32_t index, Visit visit_operand);

  using TraversingVisitor::visit;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &member) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(ExpressionStatement &statement) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Jump &jump) override;
  void visit(Return &ret) override;

  Stage *stage = nullptr;
  std::map<VariableDeclaration *, VariableInfo> variables;
  // The variables whose values are read after the stage, for every exit of a function.
  std::vector<VariableDeclaration *> outputs;
  VariableMap values;
  // Every assignment recorded in this run; a list, as the variables point into it.
  std::list<AssignmentInfo> assignments;
  Assignment *current_assignment = nullptr;
  bool side_effects = false;
  bool assignment_target = false;
  bool in_struct = false;
  bool composite = false;
  std::uint32_t loop_depth = 0;
  std::vector<LoopExits> loop_exits;
  bool may_be_skipped = false;
  // Local declarations whose initialiser writes something, with their blocks.
  std::vector<std::pair<Block *, VariableDeclaration *>> effectful_initializers;
  std::vector<RefPtr<Statement>> detached;
  std::vector<Node *> loop_uses;
  Assignment::Target target;
  std::set<Node *> nodes_to_remove;

  // The current expression statement calls a function; its assignment then stays.
  bool calls = false;
  bool in_parameters = false;
  FunctionDeclaration *current_function = nullptr;
  // The parameters and locals of the current function.
  std::vector<VariableDeclaration *> function_locals;
  // The functions that mention each global variable.
  std::map<VariableDeclaration *, std::set<FunctionDeclaration *>> global_users;
  // The definitions each function calls.
  std::map<FunctionDeclaration *, std::set<FunctionDeclaration *>> callees;
  // The globals that the function, or any function it calls, mentions.
  const std::set<VariableDeclaration *> &globals_used_through(FunctionDeclaration &function);
  std::map<FunctionDeclaration *, std::set<VariableDeclaration *>> globals_through;
};

}  // namespace Qel::GL::SL

#endif
