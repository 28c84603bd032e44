/*
 * Answers questions about expressions and jump statements for passes that move or delete code. Two
 * private visitors do the work: EffectScan walks a whole expression and flags reads, writes, user
 * calls, flow-sensitive built-ins and operations that may fault; EffectsBefore walks a statement
 * and stops gathering once it reaches a target expression. Built-in functions are told apart from
 * user ones by a declaration source of -1, and built-in effects are judged by name. Each public
 * function builds one visitor and returns its effects by value, keeping nothing between calls.
 */
#include "gl/glsl/flow_analysis.h"

#include <cstring>
#include <string>

#include "gl/glsl/operator.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

namespace {

bool starts_with(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// An unresolved call gives false here, so the scans treat it as a user function that writes.
bool is_builtin_call(const FunctionCall &call) {
  return call.declaration && call.declaration->source == -1;
}

// Any out or inout parameter counts, whatever is passed to it; a call without a declaration writes
// nothing by this test.
bool writes_argument(const FunctionCall &call) {
  if (!call.declaration)
    return false;
  for (const RefPtr<VariableDeclaration> &parameter : call.declaration->parameters)
    if (parameter->interface == "out" || parameter->interface == "inout")
      return true;
  return false;
}

// The prefixes catch whole families, such as atomicAdd, imageAtomicExchange or
// memoryBarrierShared.
bool builtin_writes(const std::string &name) {
  return starts_with(name, "atomic") || starts_with(name, "imageAtomic") || name == "imageStore" ||
         name == "EmitVertex" || name == "EndPrimitive" || name == "EmitStreamVertex" ||
         name == "EndStreamPrimitive" || starts_with(name, "memoryBarrier") || name == "barrier" ||
         name == "groupMemoryBarrier";
}

// Only these exact names and the dFd and fwidth prefixes match, so dFdxFine counts while
// textureLod does not.
bool needs_same_flow(const std::string &name) {
  return name == "texture" || name == "textureOffset" || name == "textureProj" || name == "textureProjOffset" ||
         name == "textureQueryLod" || starts_with(name, "dFd") || starts_with(name, "fwidth");
}

// Only the token's first character is tested. Vector and matrix types are unwrapped through
// base_type until a scalar remains: ivec3 / ivec3 reaches INT and counts, while a type ending in
// any other kind does not.
bool is_integer_division(const BinaryExpression &binary) {
  if (!binary.oper || (binary.oper->token[0] != '/' && binary.oper->token[0] != '%'))
    return false;
  auto *type = exact_cast<BasicTypeDeclaration>(binary.type);
  while (type && (type->kind == BasicTypeDeclaration::VECTOR || type->kind == BasicTypeDeclaration::MATRIX))
    type = exact_cast<BasicTypeDeclaration>(type->base_type);
  return type && type->kind == BasicTypeDeclaration::INT;
}

// a[2] does not count; a[i] and a[i + 1] do.
bool is_computed_subscript(const BinaryExpression &binary) {
  return binary.oper && binary.oper->token[0] == '[' && !exact_cast<const Literal>(binary.right.get());
}

// The constructor runs the whole scan, so the effects are complete once the object exists.
class EffectScan : private TraversingVisitor {
public:
  explicit EffectScan(Expression &expression) { expression.visit(*this); }

  EvaluationEffects effects;

private:
  using TraversingVisitor::visit;

  void visit(VariableReference &reference) override {
    if (reference.declaration)
      effects.reads.insert(reference.declaration);
  }
  void visit(Assignment &assignment) override {
    effects.writes = true;
    TraversingVisitor::visit(assignment);
  }
  // The second character tells "++" and "--", prefix or postfix, from "-x", whose token has '\0'
  // there.
  void visit(UnaryExpression &unary) override {
    char second = unary.oper ? unary.oper->token[1] : 0;
    if (second == '+' || second == '-')
      effects.writes = true;
    TraversingVisitor::visit(unary);
  }
  void visit(BinaryExpression &binary) override {
    if (is_integer_division(binary) || is_computed_subscript(binary))
      effects.may_fault = true;
    TraversingVisitor::visit(binary);
  }
  // Constructors are skipped but their arguments are still scanned by the base visit. The branches
  // exclude each other, so a built-in that writes is never also marked as needing the same block.
  void visit(FunctionCall &call) override {
    if (!call.constructor) {
      if (!is_builtin_call(call)) {
        effects.writes = true;
        effects.calls_user_function = true;
      } else if (writes_argument(call) || builtin_writes(call.name)) {
        effects.writes = true;
      } else if (needs_same_flow(call.name)) {
        effects.needs_same_block = true;
      }
    }
    TraversingVisitor::visit(call);
  }
};

// Walks a statement in evaluation order up to one expression, gathering what the parts
// finished before it read and do. The operations enclosing that expression finish after
// it and are left out.
class EffectsBefore : private TraversingVisitor {
public:
  EffectsBefore(Statement &statement, const Expression &target) : target(target) { statement.visit(*this); }

  EvaluationEffects effects;

private:
  using TraversingVisitor::visit;

  // Every child expression passes through here. The target itself is not entered, and once it is
  // found every later expression is skipped.
  void visit(RefPtr<Expression> &expression) override {
    if (found)
      return;
    if (expression.get() == &target) {
      found = true;
      return;
    }
    expression->visit(*this);
  }
  // Blocks are not entered, so for a statement with a body only its own expressions, such as a
  // condition, are walked.
  void visit(Block &) override {}
  void visit(VariableReference &reference) override {
    if (reference.declaration)
      effects.reads.insert(reference.declaration);
  }
  // Operands are visited first, and the step counts only if the target was not among them: an
  // operation enclosing the target finishes after it.
  void visit(UnaryExpression &unary) override {
    TraversingVisitor::visit(unary);
    char second = unary.oper ? unary.oper->token[1] : 0;
    if (!found && (second == '+' || second == '-'))
      effects.writes = true;
  }
  void visit(Assignment &assignment) override {
    TraversingVisitor::visit(assignment);
    if (!found)
      effects.writes = true;
  }
  // Unlike EffectScan, needs_same_block and may_fault are never set here.
  void visit(FunctionCall &call) override {
    TraversingVisitor::visit(call);
    if (found || call.constructor)
      return;
    if (!is_builtin_call(call)) {
      effects.writes = true;
      effects.calls_user_function = true;
    } else if (writes_argument(call) || builtin_writes(call.name)) {
      effects.writes = true;
    }
  }

  const Expression &target;
  bool found = false;
};

}  // namespace

EvaluationEffects effects_evaluated_before(Statement &statement, const Expression &expression) {
  return EffectsBefore(statement, expression).effects;
}

EvaluationEffects evaluation_effects(Expression &expression) {
  return EffectScan(expression).effects;
}

// Only writes count: an expression that merely reads, or may fault, gives false.
bool has_effects(Expression &expression) {
  return evaluation_effects(expression).writes;
}

bool is_short_circuit(const BinaryExpression &binary) {
  return binary.oper && (!std::strcmp(binary.oper->token, "&&") || !std::strcmp(binary.oper->token, "||"));
}

// Return is checked before Jump; any Jump keyword other than break and continue gives
// END_INVOCATION.
JumpKind jump_kind(const Statement &statement) {
  if (exact_cast<const Return>(&statement))
    return JumpKind::LEAVE_FUNCTION;
  auto jump = exact_cast<const Jump>(&statement);
  if (!jump)
    return JumpKind::NONE;
  if (jump->keyword == "break")
    return JumpKind::BREAK;
  if (jump->keyword == "continue")
    return JumpKind::CONTINUE;
  return JumpKind::END_INVOCATION;
}

}  // namespace Qel::GL::SL
