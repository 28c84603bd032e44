#ifndef QEL_GL_GLSL_AGGREGATE_DISMANTLER_H
#define QEL_GL_GLSL_AGGREGATE_DISMANTLER_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Splits a local or global struct variable, or an array of literal size, into one variable
// per member or element ("s_a", "arr_2") declared in front of it, when every use names a
// member or element by a constant index; the uses then refer to the new variables. One
// level per run. Interface variables, parameters and struct members stay whole, and so do
// arrays with an initialiser and structs whose constructor does not give every member.
class AggregateDismantler : private TraversingVisitor {
public:
  bool apply(Stage &stage);

private:
  struct AggregateMember {
    VariableDeclaration *declaration = nullptr;
    std::int32_t index = 0;
    // The constructor argument's slot, read only once every use has been replaced, so
    // that a copy of it names the new variables too.
    RefPtr<Expression> *initializer = nullptr;
    std::vector<RefPtr<Expression> *> references;
  };

  struct AggregateInfo {
    VariableDeclaration *declaration = nullptr;
    Block *decl_scope = nullptr;
    // The block holding the statement in front of which the members go, and that statement.
    Block *insert_block = nullptr;
    std::list<RefPtr<Statement>>::iterator insert_point;
    std::vector<AggregateMember> members;
    bool referenced = false;
    bool members_referenced = false;
    // The new variables, one per member.
    std::vector<VariableDeclaration *> parts;
  };

  void visit(RefPtr<Expression> &expression) override;
  void visit(Block &block) override;
  void visit(FunctionDeclaration &function) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(BinaryExpression &binary) override;

  AggregateInfo &enter_aggregate(VariableDeclaration &variable);
  // Visits the operand of a member access or subscript as a link of the access chain.
  void visit_chain(RefPtr<Expression> &operand);
  void record_reference(RefPtr<Expression> &slot);
  void find_aggregate();
  // Declares the new variables and points the uses at them; gives the variables of each
  // member its initial value.
  void dismantle(const Stage &stage, AggregateInfo &info);
  void initialize(AggregateInfo &info);

  Block *statement_block = nullptr;
  std::list<RefPtr<Statement>>::iterator current_statement;
  std::map<VariableDeclaration *, AggregateInfo> aggregates;
  // The aggregates in the order met, which numbers clashing names the same on every run.
  std::vector<AggregateInfo *> order;
  bool composite = false;
  Assignment::Target target;
  AggregateInfo *aggregate = nullptr;
};

}  // namespace Qel::GL::SL

#endif
