/*
 * Inlines the values given to tracked variables in two phases. One visit of the stage records an
 * ExpressionInfo for each declaration or assignment of a tracked variable: its value, the
 * variables that value reads, and each later read of the variable. Each read is marked blocked
 * when a write, loop, scope, shadowing name or user-function call stands in the way. apply then
 * replaces the unblocked reads with clones of the value, skipping reads nested inside a value that
 * is itself being moved. The maps assignments and readers link each write back to the infos it
 * invalidates, so the visit must follow the program's order.
 */
#include "gl/glsl/expression_inliner.h"

#include <cstddef>
#include <string>
#include <utility>

#include "gl/glsl/flow_analysis.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// Walks parent links upward from inner, and a block counts as inside itself. A null inner, or an
// outer that is not among its ancestors, gives false.
bool is_inside(const Block *inner, const Block *outer) {
  for (; inner; inner = inner->parent)
    if (inner == outer)
      return true;
  return false;
}

bool is_builtin_call(const FunctionCall &call) {
  // A call with no linked declaration does not count as built-in.
  return call.declaration && call.declaration->source == -1;
}

// The variable an lvalue expression writes into.
VariableDeclaration *root_declaration(Expression &expression) {
  // Follows the left side through member accesses, swizzles and binary expressions such as
  // subscripts, so "a.b[i].x" gives a. Anything else, such as a call, gives null, and then no
  // write is noted.
  if (auto reference = exact_cast<VariableReference>(&expression))
    return reference->declaration;
  if (auto access = exact_cast<MemberAccess>(&expression))
    return root_declaration(*access->left);
  if (auto swizzle = exact_cast<Swizzle>(&expression))
    return root_declaration(*swizzle->left);
  if (auto binary = dynamic_cast<BinaryExpression *>(&expression))
    return root_declaration(*binary->left);
  return nullptr;
}

}  // namespace

bool ExpressionInliner::apply(Stage &stage) {
  // Kept for add_info, which asks is_read_only whether a global that a value reads may be written.
  globals = &stage.content;
  stage.content.visit(*this);
  // A value is checked against the writes between its assignment and its reads as it
  // stands; a read inside it replaced in the same run would be copied along unchecked.
  std::set<const Expression *> moved;
  // Uses the same selection as the replacement loop below. A value counts as moved when at least
  // one of its uses is not blocked.
  for (const ExpressionInfo &info : expressions) {
    if (!info.expression || !(info.trivial || info.uses.size() == 1))
      continue;
    for (const ExpressionUse &use : info.uses)
      if (!use.blocked)
        moved.insert(info.expression.get());
  }
  bool changed = false;
  for (ExpressionInfo &info : expressions) {
    if (!info.expression || !(info.trivial || info.uses.size() == 1))
      continue;
    for (ExpressionUse &use : info.uses) {
      if (use.blocked || inside_moved_value(use, moved))
        continue;
      *use.reference = RefPtr<Expression>(info.expression->clone());
      changed = true;
    }
  }
  // True when at least one read was replaced.
  return changed;
}

bool ExpressionInliner::inside_moved_value(const ExpressionUse &use,
                                           const std::set<const Expression *> &moved) const {
  // Walks from the frame holding the read outward through the parent frames. If frame A (the value
  // of x) holds frame B (the value of y), a read inside B is skipped when either A's or B's value
  // is in moved.
  for (int frame = use.value_frame; frame >= 0; frame = value_frames[frame].parent)
    if (moved.count(value_frames[frame].value))
      return true;
  return false;
}

void ExpressionInliner::visit_value(RefPtr<Expression> &value) {
  int parent = value_frame;
  // Frames are only ever appended, so the indexes stored in earlier uses stay valid. Restoring
  // value_frame afterwards gives sibling values the same parent.
  value_frame = static_cast<int>(value_frames.size());
  value_frames.push_back({value.get(), parent});
  visit(value);
  value_frame = parent;
}

bool ExpressionInliner::is_tracked(const VariableDeclaration &variable) const {
  // A variable with any interface qualifier is never tracked.
  if (!variable.interface.empty())
    return false;
  // Only the outermost block has no parent, so a variable declared in any other block is a local.
  bool local = current_block && current_block->parent;
  if (local)
    return true;
  // A global is tracked only when it is constant, has an initialiser that stayed trivial through
  // its visit (no operator or call cleared trivial), and is not a specialisation constant marked
  // constant_id.
  return variable.constant && trivial && !has_layout_qualifier(variable.layout.get(), "constant_id");
}

ExpressionInliner::ExpressionInfo &ExpressionInliner::add_info(const Assignment::Target &target,
                                                               const RefPtr<Expression> &value) {
  // std::list keeps every info at a fixed address, which the raw pointers in assignments, readers
  // and global_readers rely on.
  ExpressionInfo &info = expressions.emplace_back();
  info.target = target;
  info.assign_scope = current_block;
  info.trivial = trivial;
  // With no value (a loop initialiser or a self-referencing assignment), the info still takes over
  // the target in assignments. Reads of the target then find an info without an expression and are
  // left alone.
  if (value) {
    EvaluationEffects scan = evaluation_effects(*value);
    // A value given where it may not be evaluated is not surely the variable's.
    if (!scan.writes && !may_be_skipped)
      info.expression = value;
    info.reads = std::move(scan.reads);
    info.needs_same_block = scan.needs_same_block;
    // A value that calls a user function is treated like one that reads a writable global, so any
    // later user-function call blocks it.
    info.reads_writable_global = scan.calls_user_function;
    for (VariableDeclaration *read : info.reads) {
      readers[read].push_back(&info);
      // A read of a non-local that is not read-only makes the value depend on global state.
      if (!locals.count(read) && !is_read_only(*read, *globals))
        info.reads_writable_global = true;
    }
    if (info.reads_writable_global)
      global_readers.push_back(&info);
  }
  // A newer info for the same target replaces the older one in the map, so later reads find the
  // latest value; the older info keeps the uses it already has.
  assignments[target] = &info;
  return info;
}

void ExpressionInliner::block(ExpressionInfo &info) {
  info.blocked = true;
  // A read earlier in a loop than the write sees the written value on the next round,
  // unless the loop gives the value afresh before it.
  for (Block *body : loop_bodies) {
    // Loops are scanned outermost first. Only the first loop that does not hold the assignment's
    // scope has its uses blocked, and then the scan stops.
    if (is_inside(info.assign_scope, body))
      continue;
    for (ExpressionUse &use : info.uses)
      if (is_inside(use.ref_scope, body))
        use.blocked = true;
    break;
  }
}

void ExpressionInliner::note_write(VariableDeclaration &variable, const Assignment::Target *target) {
  Assignment::Target whole;
  whole.declaration = &variable;
  // Scans the assignments of this variable starting from the whole-variable target. With no target
  // given, every part is blocked; otherwise only the parts that targets_overlap reports.
  for (auto i = assignments.lower_bound(whole); i != assignments.end() && i->first.declaration == &variable; ++i)
    if (!target || targets_overlap(i->first, *target))
      block(*i->second);
  // Values that read the variable are blocked as well, since a copy of them placed after this
  // write would see the new value.
  if (auto found = readers.find(&variable); found != readers.end())
    for (ExpressionInfo *info : found->second)
      block(*info);
}

void ExpressionInliner::block_global_readers() {
  // A user function may write any global that the recorded values read.
  for (ExpressionInfo *info : global_readers)
    block(*info);
}

bool ExpressionInliner::use_blocked(const ExpressionInfo &info) const {
  // A read inside a write target (the left of an assignment, the operand of ++ or --, or an out
  // argument) has to stay the variable itself.
  if (writing || info.blocked)
    return true;
  // A computed value given before a loop is not computed again in every round.
  if (iteration_body && !info.trivial && info.assign_scope != iteration_body &&
      is_inside(iteration_body, info.assign_scope))
    return true;
  // Outside the block that gave it, or in a sibling branch, the value may not have been given.
  if (!is_inside(current_block, info.assign_scope))
    return true;
  // A value flagged needs_same_block may only move to reads in the very block that gave it, not to
  // blocks nested inside that one.
  if (info.needs_same_block && current_block != info.assign_scope)
    return true;
  // The copy is linked again by name where it stands: there another declaration of a name
  // it reads would take the read (as in "vec3 p = vec3(p, 1.0);").
  for (const VariableDeclaration *read : info.reads)
    if (name_taken_at_use(*read))
      return true;
  return false;
}

bool ExpressionInliner::name_taken_at_use(const VariableDeclaration &read) const {
  // Its members are read by their own names, which only a local can take: the few locals
  // in reach are looked up among the members.
  if (read.block_declaration && is_anonymous_block_name(read.name)) {
    const auto &members = read.block_declaration->members.variables;
    for (const Block *scope = current_block; scope && scope->parent; scope = scope->parent)
      for (const auto &local : scope->variables)
        if (members.count(local.first))
          return true;
    return false;
  }
  // The innermost declaration of the name decides. The name is taken only when that declaration is
  // another variable, and when no declaration of the name is in reach, nothing takes it.
  for (const Block *scope = current_block; scope; scope = scope->parent) {
    auto found = scope->variables.find(read.name);
    if (found != scope->variables.end())
      return found->second != &read;
  }
  return false;
}

void ExpressionInliner::visit(RefPtr<Expression> &expression) {
  // Cleared first so that only a bare VariableReference held in this very slot sets ref_info;
  // nested slots clear it again on their way out.
  ref_info = nullptr;
  expression->visit(*this);
  // Whether this read may take the value is decided now. A later write blocks only later reads,
  // and reaches earlier ones only through the loop rule in block().
  if (ref_info && ref_info->expression)
    ref_info->uses.push_back({&expression, current_block, use_blocked(*ref_info), value_frame});
  ref_info = nullptr;
}

void ExpressionInliner::visit(VariableReference &reference) {
  // References without a declaration are not uses, nor are references met while the target of a
  // plain "=" is walked (reading is false there).
  if (!reference.declaration || !reading)
    return;
  Assignment::Target whole;
  whole.declaration = reference.declaration;
  // Reads look up only the whole-variable target. Infos for assigned parts are stored under other
  // keys, which reads never find.
  auto found = assignments.find(whole);
  if (found != assignments.end())
    ref_info = found->second;
}

void ExpressionInliner::visit(MemberAccess &access) {
  visit(access.left);
  // Member accesses and swizzles stop a value from being trivial, so only literals and bare
  // variables stay trivial.
  trivial = false;
}

void ExpressionInliner::visit(Swizzle &swizzle) {
  visit(swizzle.left);
  trivial = false;
}

void ExpressionInliner::visit(UnaryExpression &unary) {
  bool saved = writing;
  // A second token character of '+' or '-' means ++ or --, which write their operand.
  char second = unary.oper->token[1];
  bool increment = second == '+' || second == '-';
  // The operand of ++ or -- is walked as a write, and its root variable is then noted as written.
  writing = increment;
  visit(unary.expression);
  writing = saved;
  if (increment)
    if (VariableDeclaration *variable = root_declaration(*unary.expression))
      note_write(*variable, nullptr);
  trivial = false;
}

void ExpressionInliner::visit(BinaryExpression &binary) {
  visit(binary.left);
  bool saved_writing = writing;
  bool saved_reading = reading;
  // An index inside a written subscript is read.
  writing = false;
  reading = true;
  const bool saved_skipped = may_be_skipped;
  // Inside the right side of a short-circuit operator, assignments are marked may_be_skipped, so
  // their values are not inlined.
  may_be_skipped = may_be_skipped || is_short_circuit(binary);
  visit(binary.right);
  may_be_skipped = saved_skipped;
  writing = saved_writing;
  reading = saved_reading;
  trivial = false;
}

void ExpressionInliner::visit(Assignment &assignment) {
  bool saved_reading = reading;
  bool saved_writing = writing;
  writing = true;
  // Compound assignments such as "+=" also read their target; only a plain assignment's token
  // starts with '='.
  reading = assignment.oper->token[0] != '=';
  visit(assignment.left);
  reading = saved_reading;
  writing = saved_writing;

  // Reset so that the operators in the value decide whether it stays trivial for add_info.
  trivial = true;
  visit_value(assignment.right);

  VariableDeclaration *variable = assignment.target.declaration;
  if (variable) {
    // The write is noted before the new info is added, so the previous value of this part gets
    // blocked but the new one does not.
    note_write(*variable, &assignment.target);
    Assignment::Target whole;
    whole.declaration = variable;
    // Only variables that already have a whole-variable info from their declaration get infos for
    // later assignments. A self-referencing assignment records only its target, so reads after it
    // are not replaced.
    if (assignments.count(whole))
      add_info(assignment.target, assignment.self_referencing ? RefPtr<Expression>() : assignment.right);
  }
  trivial = false;
}

void ExpressionInliner::visit(TernaryExpression &ternary) {
  visit(ternary.condition);
  // The condition always runs and is visited first. Either branch may be skipped, so assignments
  // inside the branches give no value that can be inlined.
  const bool saved = std::exchange(may_be_skipped, true);
  visit(ternary.true_expr);
  visit(ternary.false_expr);
  may_be_skipped = saved;
  trivial = false;
}

void ExpressionInliner::visit(FunctionCall &call) {
  const FunctionDeclaration *declaration = call.declaration;
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    // Parameters are matched by position. With no declaration, or for an argument beyond the
    // parameters, the argument is treated as read only.
    const VariableDeclaration *parameter =
        declaration && i < declaration->parameters.size() ? declaration->parameters[i].get() : nullptr;
    bool written = parameter && (parameter->interface == "out" || parameter->interface == "inout");
    bool saved = writing;
    writing = writing || written;
    visit(call.arguments[i]);
    writing = saved;
    if (written)
      if (VariableDeclaration *variable = root_declaration(*call.arguments[i]))
        note_write(*variable, nullptr);
  }
  // Constructors and built-ins leave user globals alone; any other call blocks every value that
  // reads a writable global.
  if (!call.constructor && !is_builtin_call(call))
    block_global_readers();
  trivial = false;
}

void ExpressionInliner::visit(VariableDeclaration &variable) {
  trivial = true;
  if (variable.layout)
    variable.layout->visit(*this);
  if (variable.init_expression)
    visit_value(variable.init_expression);
  if (variable.array_size)
    visit(variable.array_size);
  // Recorded so that add_info does not count reads of this variable as reads of a writable global.
  if (current_block && current_block->parent)
    locals.insert(&variable);
  if (is_tracked(variable)) {
    Assignment::Target whole;
    whole.declaration = &variable;
    // A variable declared in a loop initialiser is tracked without a value, since the loop may
    // change it each round.
    add_info(whole, in_loop_init ? RefPtr<Expression>() : variable.init_expression);
  }
  trivial = false;
}

void ExpressionInliner::visit(Iteration &iteration) {
  // The body becomes the current block, so for the scope checks a variable declared in the
  // initialiser belongs to the body.
  BlockScope scope(current_block, &iteration.body);
  bool saved_init = in_loop_init;
  Block *saved_body = iteration_body;
  if (iteration.init_statement) {
    in_loop_init = true;
    iteration.init_statement->visit(*this);
    in_loop_init = saved_init;
  }
  // iteration_body is set after the initialiser, so reads in the initialiser are not counted as
  // inside the loop, while reads in the condition, body and step are.
  iteration_body = &iteration.body;
  loop_bodies.push_back(&iteration.body);
  if (iteration.condition)
    visit(iteration.condition);
  iteration.body.visit(*this);
  // The step runs after the body, so visiting it last lets writes in the body block the values the
  // step reads.
  if (iteration.loop_expression)
    visit(iteration.loop_expression);
  loop_bodies.pop_back();
  iteration_body = saved_body;
}

}  // namespace Qel::GL::SL
