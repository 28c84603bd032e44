/*
 * Moves the statements of one block into another, renaming each moved variable declaration whose
 * name is already visible from the target.
 */
#include "gl/glsl/scope_move.h"

#include <string>

#include "gl/glsl/traversing_visitor.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// Points the references to a renamed declaration at its new name.
class ReferenceRenamer : private TraversingVisitor {
public:
  explicit ReferenceRenamer(const VariableDeclaration &variable) : variable(variable) {}
  void apply(Statement &statement) { statement.visit(*this); }

private:
  void visit(VariableReference &reference) override {
    if (reference.declaration == &variable)
      reference.name = variable.name;
  }

  const VariableDeclaration &variable;
};

}  // namespace

void move_into_scope(const Stage &stage, Block &from, Block &to, std::list<RefPtr<Statement>>::iterator position) {
  for (RefPtr<Statement> &statement : from.body) {
    auto *variable = exact_cast<VariableDeclaration>(statement.get());
    if (!variable)
      continue;
    // The rename reaches every reference in the moved statements that points at this declaration,
    // both before it and after it.
    if (is_declared_in_scope(stage, to, variable->name)) {
      variable->name = get_unused_variable_name(stage, to, variable->name);
      for (RefPtr<Statement> &moved : from.body)
        ReferenceRenamer(*variable).apply(*moved);
    }
    // The target's variable map is keyed by the final name. The source map is cleared because its
    // declarations no longer live there.
    to.variables[variable->name] = variable;
  }
  from.variables.clear();
  // Splice relinks the list nodes, leaving from.body empty.
  to.body.splice(position, from.body);
}

}  // namespace Qel::GL::SL
