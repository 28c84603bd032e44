/*
 * Tracks a single reachable flag along the walk: Return and Jump clear it, and each construct
 * where paths join sets it again from its branches.
 */
#include "gl/glsl/flow_control_validator.h"

namespace Qel::GL::SL {

// Only the first unreachable statement is warned about; the rest of the block is skipped and
// reachable stays false.
void FlowControlValidator::visit(Block &block) {
  BlockScope scope(current_block, &block);
  for (RefPtr<Statement> &statement : block.body) {
    if (!reachable) {
      diagnose(*statement, *statement, Diagnostic::WARN, "Unreachable code detected");
      return;
    }
    statement->visit(*this);
  }
}

void FlowControlValidator::visit(FunctionDeclaration &function) {
  function.body.visit(*this);
  auto returns = exact_cast<BasicTypeDeclaration>(function.return_type_declaration);
  // A function without a return type declaration counts as returning nothing.
  bool returns_value = function.return_type_declaration && !(returns && returns->kind == BasicTypeDeclaration::VOID);
  // Only the definition is checked; reachable is reset so the next function starts fresh.
  if (function.definition == &function && returns_value && reachable)
    error(function, "Missing return statement at the end of a function not returning 'void'");
  reachable = true;
}

void FlowControlValidator::visit(Conditional &conditional) {
  conditional.body.visit(*this);
  bool then_reaches_end = reachable;
  reachable = true;
  conditional.else_body.visit(*this);
  // The end is reachable if either branch reaches it; an empty else leaves it reachable.
  reachable = reachable || then_reaches_end;
}

// A loop's end always counts as reachable, whatever its body ends with.
void FlowControlValidator::visit(Iteration &iteration) {
  iteration.body.visit(*this);
  reachable = true;
}

void FlowControlValidator::visit(Return &) {
  reachable = false;
}

void FlowControlValidator::visit(Jump &) {
  reachable = false;
}

}  // namespace Qel::GL::SL
