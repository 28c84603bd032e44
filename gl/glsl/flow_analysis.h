#ifndef QEL_GL_GLSL_FLOW_ANALYSIS_H
#define QEL_GL_GLSL_FLOW_ANALYSIS_H

#include <set>

#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// What the passes that delete or move code ask about the order and certainty of
// evaluation, answered in one place so that none of them keeps a partial copy.

// What evaluating an expression reads and does beyond giving its value.
struct EvaluationEffects {
  std::set<VariableDeclaration *> reads;
  // Something is written: an assignment, a step, an out argument, a user function's body
  // or a built-in with effects (atomics, image stores, emitting a vertex).
  bool writes = false;
  // A user function may write any global.
  bool calls_user_function = false;
  // Derivatives and implicit-level texture lookups give other results in other flow.
  bool needs_same_block = false;
  // Evaluated where the source would skip it, it may fail: a computed subscript may be
  // out of range, an integer division may divide by zero.
  bool may_fault = false;
};

EvaluationEffects evaluation_effects(Expression &expression);
bool has_effects(Expression &expression);
// What the parts of the statement that finish before the expression starts read and do,
// in GLSL's left-to-right order.
EvaluationEffects effects_evaluated_before(Statement &statement, const Expression &expression);

// Whether the expression is "&&" or "||", whose right operand runs only for some values
// of the left one.
bool is_short_circuit(const BinaryExpression &binary);

// Where control goes from a jump statement.
enum class JumpKind { NONE, BREAK, CONTINUE, LEAVE_FUNCTION, END_INVOCATION };
JumpKind jump_kind(const Statement &statement);

}  // namespace Qel::GL::SL

#endif
