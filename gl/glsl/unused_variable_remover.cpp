/*
 * Deletes variables, assignments, initialisers and expression statements that nothing needs, by
 * tracking which recorded writes may hold each variable's value at each point. GlobalUsers first
 * maps every top-level variable to the functions that mention it, and every function to the
 * definitions it calls. The main walk then stores each write in assignments and in the map values,
 * and links each read to the writes that reach it. It copies and merges values at conditionals,
 * loops and functions. Afterwards, writes that no node claims and variables never referenced go
 * into nodes_to_remove, except writes still reaching outputs, and NodeRemover deletes them.
 */
#include "gl/glsl/unused_variable_remover.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "gl/glsl/flow_analysis.h"
#include "gl/glsl/node_remover.h"
#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

namespace {

using Target = Assignment::Target;

// Only the declaration is set; every other field of the target keeps its default.
Target whole(VariableDeclaration *variable) {
  Target result;
  result.declaration = variable;
  return result;
}

// On a name shorter than three characters, compare looks at fewer characters, so "gl" alone is not
// a match.
bool starts_with_gl(const std::string &name) { return name.compare(0, 3, "gl_") == 0; }

// Built-in outputs are kept as outputs even when no later stage links to them.
bool is_built_in(const VariableDeclaration &variable) {
  return starts_with_gl(variable.name) ||
         (variable.block_declaration && starts_with_gl(variable.block_declaration->block_name));
}

bool is_out_parameter(const VariableDeclaration &parameter) {
  return parameter.interface == "out" || parameter.interface == "inout";
}

// Whether a write of the target replaces all that the earlier one wrote: the earlier
// reaches at least as deep and agrees on every step, and no step is an unknown element.
bool overwrites(const Target &later, const Target &earlier) {
  // A later chain longer than 7 steps, or one reaching deeper than the earlier chain, replaces
  // nothing. Example: a later a (length 0) overwrites an earlier a.x (length 1), but a later a.x
  // does not overwrite an earlier a.
  if (later.chain_len > 7 || earlier.chain_len < later.chain_len)
    return false;
  for (unsigned i = 0; i < later.chain_len; ++i) {
    if (later.chain[i] != earlier.chain[i])
      return false;
    // A subscript step may name any element, so a write of a[i] never replaces an earlier write of
    // a[i].
    if (later.chain[i] == (Target::ARRAY | 63))
      return false;
  }
  return true;
}

// Which functions mention each variable of the stage's top level.
class GlobalUsers : private TraversingVisitor {
public:
  GlobalUsers(Stage &stage, std::map<VariableDeclaration *, std::set<FunctionDeclaration *>> &users,
              std::map<FunctionDeclaration *, std::set<FunctionDeclaration *>> &callees)
      : stage(stage), users(users), callees(callees) {}
  // The top-level variables are collected before the walk, so only references whose declaration is
  // one of them enter users.
  void apply() {
    for (const auto &[name, variable] : stage.content.variables)
      globals.insert(variable);
    stage.content.visit(*this);
  }

private:
  // References and calls count for the function being walked; afterwards current_function is null
  // again, so top-level initialisers count for no function.
  void visit(FunctionDeclaration &function) override {
    current_function = &function;
    TraversingVisitor::visit(function);
    current_function = nullptr;
  }
  void visit(VariableReference &reference) override {
    if (!current_function || !reference.declaration)
      return;
    if (globals.count(reference.declaration))
      users[reference.declaration].insert(current_function);
  }

  void visit(FunctionCall &call) override {
    TraversingVisitor::visit(call);
    // Only calls to a function that has a definition add an edge to callees.
    if (current_function && call.declaration && call.declaration->definition)
      callees[current_function].insert(call.declaration->definition);
  }

  Stage &stage;
  std::map<VariableDeclaration *, std::set<FunctionDeclaration *>> &users;
  std::map<FunctionDeclaration *, std::set<FunctionDeclaration *>> &callees;
  FunctionDeclaration *current_function = nullptr;
  // The declarations of the stage's top level, which a name found there stands for.
  std::unordered_set<const VariableDeclaration *> globals;
};

}  // namespace

bool UnusedVariableRemover::apply(Stage &s) {
  stage = &s;
  GlobalUsers(s, global_users, callees).apply();
  s.content.visit(*this);
  // A write whose used_by is still empty was claimed by no read, exit, call or effect, so it is
  // listed for deletion.
  for (AssignmentInfo &assignment : assignments)
    if (assignment.used_by.empty())
      nodes_to_remove.insert(assignment.node);
  // Runs before the variable sweep because it marks the variables whose initialisers it moves as
  // referenced, and those declarations are no longer in the tree.
  keep_effectful_initializers();
  for (auto &[variable, info] : variables) {
    if (!info.referenced) {
      nodes_to_remove.insert(variable);
    } else if (info.output) {
      if (auto found = values.find(variable); found != values.end())
        for (AssignmentInfo *assignment : found->second)
          nodes_to_remove.erase(assignment->node);
    }
  }
  NodeRemover().apply(s, nodes_to_remove);
  return !nodes_to_remove.empty();
}

void UnusedVariableRemover::keep_effectful_initializers() {
  // A variable that something reads keeps its declaration; for the rest, the declaration in its
  // block's body is swapped for an expression statement holding its initialiser.
  for (auto &[block, variable] : effectful_initializers) {
    if (variables[variable].referenced)
      continue;
    auto found = std::find_if(block->body.begin(), block->body.end(),
                              [variable = variable](const RefPtr<Statement> &s) { return s.get() == variable; });
    if (found == block->body.end()) {
      // A loop's own variable stays with its loop.
      variables[variable].referenced = true;
      continue;
    }
    RefPtr<ExpressionStatement> statement(new ExpressionStatement);
    statement->source = variable->source;
    statement->line = variable->line;
    statement->expression = variable->init_expression;
    // The name leaves the block's map, so no lookup finds a declaration that has left the tree.
    block->variables.erase(variable->name);
    // Held until the run ends: the maps of this run still name it.
    detached.push_back(*found);
    *found = statement;
    variables[variable].referenced = true;
  }
}

void UnusedVariableRemover::record_assignment(const Target &assigned, Node &node) {
  AssignmentInfo &record = assignments.emplace_back();
  record.node = &node;
  record.target = assigned;
  // in_loop stores the loop depth of the write; record_use compares it with the depth of a read.
  record.in_loop = loop_depth;
  variables.try_emplace(assigned.declaration);
  std::vector<AssignmentInfo *> &reaching = values[assigned.declaration];
  // Earlier writes that this one fully replaces stop reaching. After a.x = 1; a = v; only the
  // second write reaches, while after a = v; a.x = 1; both do.
  std::erase_if(reaching, [&assigned](AssignmentInfo *earlier) { return overwrites(assigned, earlier->target); });
  reaching.push_back(&record);
}

void UnusedVariableRemover::record_use(const Target &read, Node &node) {
  // Marking happens before the early return, so a variable that is only written still counts as
  // referenced; it can go only in a later run, after its writes are gone.
  variables[read.declaration].referenced = true;
  if (assignment_target)
    return;
  // A read that no write reaches, or a write from before the loop, sees in later rounds
  // what the previous round left.
  bool reached = false;
  bool from_outside_loop = false;
  if (auto found = values.find(read.declaration); found != values.end()) {
    for (AssignmentInfo *assignment : found->second) {
      // Only writes whose target overlaps the read, by targets_overlap, are linked to it.
      if (!targets_overlap(assignment->target, read))
        continue;
      assignment->used_by.push_back(&node);
      reached = true;
      // An in_loop below the current depth means the write came from outside the innermost loop
      // around the read, such as a write at depth 0 read inside a for body at depth 1.
      from_outside_loop = from_outside_loop || assignment->in_loop < loop_depth;
    }
  }
  // Such reads are visited again after the loop, when values also hold the writes made inside it.
  // This links a write at the end of the body to a read at its start.
  if ((from_outside_loop || !reached) && loop_depth > 0)
    loop_uses.push_back(&node);
}

// Both maps are sorted alike, so one walk through both finds every variable.
void UnusedVariableRemover::merge_variables(const VariableMap &other) {
  // The merge is a union per variable. Keys found only in other are added; for a shared key, the
  // entries of other after the common prefix are appended. Example: ours [A,B] and theirs [A,C]
  // give [A,B,C], while theirs [A,B] adds nothing.
  const auto less = values.key_comp();
  auto found = values.begin();
  for (const auto &[variable, theirs] : other) {
    while (found != values.end() && less(found->first, variable))
      ++found;
    if (found == values.end() || less(variable, found->first)) {
      // Inserting before found keeps found on the next key of ours to compare.
      values.emplace_hint(found, variable, theirs);
      continue;
    }
    // found moves past the matched key, so the search for the next key of other starts after it.
    std::vector<AssignmentInfo *> &ours = (found++)->second;
    auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    ours.insert(ours.end(), differ.second, theirs.end());
  }
}

void UnusedVariableRemover::keep_reaching(VariableDeclaration &variable, Node &node) {
  auto found = values.find(&variable);
  if (found == values.end())
    return;
  for (AssignmentInfo *assignment : found->second)
    assignment->used_by.push_back(&node);
}

void UnusedVariableRemover::keep_at_exit(Node &node) {
  for (VariableDeclaration *output : outputs)
    keep_reaching(*output, node);
  // At the top level there are no parameters and no other functions to consider.
  if (!current_function)
    return;
  for (RefPtr<VariableDeclaration> &parameter : current_function->parameters)
    if (is_out_parameter(*parameter))
      keep_reaching(*parameter, node);
  // A global that only this function mentions is read by no one after it returns; one that another
  // function mentions keeps its reaching writes.
  for (auto &[global, functions] : global_users)
    if (functions.size() > 1 || !functions.count(current_function))
      keep_reaching(*global, node);
}

const std::set<VariableDeclaration *> &UnusedVariableRemover::globals_used_through(FunctionDeclaration &function) {
  // Results are cached per function.
  if (auto found = globals_through.find(&function); found != globals_through.end())
    return found->second;
  std::set<FunctionDeclaration *> reached{&function};
  std::vector<FunctionDeclaration *> pending{&function};
  // A depth-first search over callees; reached stops both repeats and call cycles.
  while (!pending.empty()) {
    FunctionDeclaration *caller = pending.back();
    pending.pop_back();
    if (auto called = callees.find(caller); called != callees.end())
      for (FunctionDeclaration *callee : called->second)
        if (reached.insert(callee).second)
          pending.push_back(callee);
  }
  std::set<VariableDeclaration *> &globals = globals_through[&function];
  // A global is included when any reached function mentions it; break stops at the first such
  // user.
  for (auto &[global, functions] : global_users)
    for (FunctionDeclaration *user : functions)
      if (reached.count(user)) {
        globals.insert(global);
        break;
      }
  return globals;
}

template <typename Visit>
void UnusedVariableRemover::access(Node &node, Target::ChainType kind, std::uint32_t index, Visit visit_operand) {
  // Only the outermost step resets target and records the read. For a.b.x, the inner steps run
  // with composite set, the reference sets target.declaration, and each step appends its kind on
  // the way back out, giving the chain b then x before the one read is recorded.
  const bool outermost = !composite;
  if (outermost)
    target = Target();
  composite = true;
  visit_operand();
  composite = !outermost;
  target.add_to_chain(kind, index);
  if (outermost && target.declaration)
    record_use(target, node);
}

void UnusedVariableRemover::visit(VariableReference &reference) {
  // Inside a chain the reference only names the chain's variable; on its own it is a read of the
  // whole variable.
  if (composite)
    target.declaration = reference.declaration;
  else if (reference.declaration)
    record_use(whole(reference.declaration), reference);
}

void UnusedVariableRemover::visit(MemberAccess &member) {
  access(member, Target::MEMBER, static_cast<std::uint32_t>(member.index), [&] { visit(member.left); });
}

void UnusedVariableRemover::visit(Swizzle &swizzle) {
  std::uint32_t mask = 0;
  // Each component sets one bit, at most four components; components 0 and 2 give mask 5.
  for (std::uint32_t i = 0; i < swizzle.count && i < 4; ++i)
    mask |= 1u << swizzle.components[i];
  access(swizzle, Target::SWIZZLE, mask, [&] { visit(swizzle.left); });
}

void UnusedVariableRemover::visit(UnaryExpression &unary) {
  TraversingVisitor::visit(unary);
  const char step = unary.oper->token[1];
  // A second character of + or - picks out ++ and --, which write their operand.
  if (step == '+' || step == '-')
    side_effects = true;
}

void UnusedVariableRemover::visit(BinaryExpression &binary) {
  // Any operator other than a subscript breaks a chain: both sides are walked as separate
  // expressions with composite cleared.
  if (binary.oper->token[0] != '[') {
    const bool saved = std::exchange(composite, false);
    visit(binary.left);
    const bool saved_skipped = may_be_skipped;
    // The right side of a short-circuit operator may not run, so an assignment inside it does not
    // become the statement's write.
    may_be_skipped = may_be_skipped || is_short_circuit(binary);
    visit(binary.right);
    may_be_skipped = saved_skipped;
    composite = saved;
    return;
  }
  // Every subscript counts as an unknown element.
  access(binary, Target::ARRAY, 63, [&] {
    visit(binary.left);
    // The index is walked as its own expression with the chain state saved, so i in a[i] is
    // recorded as a read of i, even on the left of an assignment.
    const bool saved_composite = std::exchange(composite, false);
    const bool saved_assignment_target = std::exchange(assignment_target, false);
    const Target saved_target = std::exchange(target, Target());
    visit(binary.right);
    target = saved_target;
    assignment_target = saved_assignment_target;
    composite = saved_composite;
  });
}

void UnusedVariableRemover::visit(Assignment &assignment) {
  const bool saved = assignment_target;
  // A compound assignment reads what it writes.
  assignment_target = assignment.oper->token[0] == '=' && assignment.oper->token[1] == 0;
  visit(assignment.left);
  assignment_target = saved;
  visit(assignment.right);
  // An assignment that may not run replaces no earlier value; its statement stays for
  // its effects.
  if (!may_be_skipped)
    current_assignment = &assignment;
  // Any assignment keeps its statement away from the no-effect sweep; whether it is deleted then
  // rests on the used_by of its record.
  side_effects = true;
}

void UnusedVariableRemover::visit(TernaryExpression &ternary) {
  const bool saved = std::exchange(composite, false);
  visit(ternary.condition);
  // The condition always runs, but only one branch does, so assignments in either branch count as
  // possibly skipped.
  const bool saved_skipped = std::exchange(may_be_skipped, true);
  visit(ternary.true_expr);
  visit(ternary.false_expr);
  may_be_skipped = saved_skipped;
  composite = saved;
}

void UnusedVariableRemover::visit(FunctionCall &call) {
  // Arguments are separate expressions and never continue the caller's chain.
  const bool saved = std::exchange(composite, false);
  TraversingVisitor::visit(call);
  composite = saved;
  // A constructor only builds a value.
  if (call.constructor)
    return;
  side_effects = true;
  calls = true;
  // The callee, and what it calls, may read any global they mention.
  if (call.declaration && call.declaration->definition)
    for (VariableDeclaration *global : globals_used_through(*call.declaration->definition))
      keep_reaching(*global, call);
  // Emitting a vertex reads every output.
  if (stage->type == Stage::GEOMETRY && call.name == "EmitVertex")
    for (auto &[variable, info] : variables)
      if (info.output)
        record_use(whole(variable), call);
}

void UnusedVariableRemover::visit(ExpressionStatement &statement) {
  // The per-statement flags start clear; the visits of the expression set them.
  current_assignment = nullptr;
  side_effects = false;
  calls = false;
  TraversingVisitor::visit(statement);
  // A statement is a write only when its outermost assignment runs unconditionally and its target
  // names a variable.
  if (current_assignment && current_assignment->target.declaration) {
    record_assignment(current_assignment->target, statement);
    // A statement that calls a function, or writes more than its assignment's target,
    // stays whatever becomes of its assignment.
    if (calls || has_effects(*current_assignment->left) || has_effects(*current_assignment->right))
      assignments.back().used_by.push_back(&statement);
  }
  // A statement with no assignment, no ++ or --, and no non-constructor call does nothing and is
  // deleted, for example a + b;.
  if (!side_effects)
    nodes_to_remove.insert(&statement);
}

void UnusedVariableRemover::visit(StructDeclaration &strct) {
  // Struct members are declarations too, but they are neither variables to delete nor values to
  // follow; in_struct makes the declaration visit skip them.
  const bool saved = std::exchange(in_struct, true);
  TraversingVisitor::visit(strct);
  in_struct = saved;
}

void UnusedVariableRemover::visit(VariableDeclaration &variable) {
  TraversingVisitor::visit(variable);
  if (in_struct)
    return;
  VariableInfo &info = variables[&variable];
  if (current_function)
    function_locals.push_back(&variable);
  const bool linked = variable.linked_declaration != nullptr;
  info.output = false;
  // In a fragment stage every out is an output, referenced only when linked. In other stages a
  // linked out is both an output and referenced, and an unlinked out is an output only when it is
  // built in.
  if (in_parameters) {
    // Out parameters are kept where their function is left.
  } else if (variable.interface == "out") {
    if (stage->type == Stage::FRAGMENT) {
      info.output = true;
      info.referenced = info.referenced || linked;
    } else if (linked) {
      info.output = true;
      info.referenced = true;
    } else {
      info.output = is_built_in(variable);
    }
  } else if (variable.interface == "buffer") {
    // Whatever is written to a buffer block is read after the stage.
    info.output = true;
  }
  if (info.output)
    outputs.push_back(&variable);
  if (current_function && !variable.init_expression) {
    // The value a parameter brings, or the unset one of a local, as a write that stays:
    // a read in a loop that it reaches sees the previous round's writes too.
    record_assignment(whole(&variable), variable);
    assignments.back().used_by.push_back(&variable);
  } else if (variable.init_expression) {
    info.initialized = true;
    // The initialiser node is what apply lists when nothing reads this write.
    record_assignment(whole(&variable), *variable.init_expression);
    // An initialiser that writes something stays, as a statement of its own if the
    // variable goes.
    if (has_effects(*variable.init_expression)) {
      assignments.back().used_by.push_back(&variable);
      // Only blocks with a parent qualify, so top-level declarations are never turned into
      // statements.
      if (current_block && current_block->parent)
        effectful_initializers.emplace_back(current_block, &variable);
    }
  }
}

void UnusedVariableRemover::visit(FunctionDeclaration &function) {
  // A function with an empty body is skipped entirely, parameters included.
  if (function.body.body.empty())
    return;
  VariableMap before = values;
  // Each function starts from the declarations' initial values.
  for (auto entry = values.begin(); entry != values.end();) {
    // resize keeps only the first reaching write of an initialised variable and none for any other
    // variable, so an uninitialised global written by an earlier function starts with no reaching
    // write here.
    entry->second.resize(variables[entry->first].initialized && !entry->second.empty() ? 1 : 0);
    entry = entry->second.empty() ? values.erase(entry) : std::next(entry);
  }

  FunctionDeclaration *saved_function = std::exchange(current_function, &function);
  enter(function.body);
  {
    BlockScope scope(current_block, &function.body);
    in_parameters = true;
    for (RefPtr<VariableDeclaration> &parameter : function.parameters)
      parameter->visit(*this);
    in_parameters = false;
    function.body.visit(*this);
  }
  // Falling off the end of the body is an exit, just like a return.
  keep_at_exit(function);
  current_function = saved_function;
  // Nothing after the function reads the values of its parameters and locals.
  for (VariableDeclaration *local : function_locals)
    values.erase(local);
  function_locals.clear();

  // values goes back to the state before the function, with the function's remaining writes to
  // globals merged in, so they still reach later code.
  std::swap(before, values);
  merge_variables(before);
  // Parameters are never deleted.
  for (RefPtr<VariableDeclaration> &parameter : function.parameters) {
    auto found = variables.find(parameter.get());
    if (found != variables.end())
      found->second.referenced = true;
  }
}

void UnusedVariableRemover::visit(Jump &jump) {
  JumpKind kind = jump_kind(jump);
  if (loop_exits.empty())
    return;
  // The values at a jump reach the loop's next round or what follows the loop.
  if (kind == JumpKind::BREAK)
    loop_exits.back().breaks.push_back(values);
  else if (kind == JumpKind::CONTINUE)
    loop_exits.back().continues.push_back(values);
}

void UnusedVariableRemover::visit(Return &ret) {
  TraversingVisitor::visit(ret);
  // Reads in the returned expression are recorded first; then the exit keeps outputs, out
  // parameters and globals that other functions mention.
  keep_at_exit(ret);
}

void UnusedVariableRemover::visit(Conditional &conditional) {
  visit(conditional.condition);
  // Each branch starts from the values before the conditional. With no else, the merge joins the
  // then-branch state with the unchanged one, so an earlier write still reaches past an if that
  // overwrote it.
  VariableMap after_body = values;
  conditional.body.visit(*this);
  std::swap(after_body, values);
  conditional.else_body.visit(*this);
  merge_variables(after_body);
}

void UnusedVariableRemover::visit(Iteration &iteration) {
  VariableMap before = values;
  // Reads queued for enclosing loops are set aside, so only this loop's reads are replayed at its
  // end.
  std::vector<Node *> outer_uses = std::exchange(loop_uses, {});
  enter(iteration.body);
  {
    BlockScope scope(current_block, &iteration.body);
    // The init statement runs once, before loop_depth rises, so its writes count as coming from
    // outside the loop.
    if (iteration.init_statement)
      iteration.init_statement->visit(*this);
    ++loop_depth;
    if (iteration.condition)
      visit(iteration.condition);
    loop_exits.emplace_back();
    iteration.body.visit(*this);
    // The values at each continue join those at the end of the body before the loop expression
    // runs.
    for (const VariableMap &state : loop_exits.back().continues)
      merge_variables(state);
    if (iteration.loop_expression)
      visit(iteration.loop_expression);
    --loop_depth;
  }
  LoopExits exits = std::move(loop_exits.back());
  loop_exits.pop_back();
  // Reads that saw values from before the loop also see those of the previous round.
  std::vector<Node *> collected = std::exchange(loop_uses, std::move(outer_uses));
  // Replaying a read links it to the writes now reaching it. The replay runs at the outer depth,
  // so with nested loops a read that again sees values from outside is queued for the outer loop.
  for (Node *use : collected)
    use->visit(*this);
  // Merging before covers a body that never runs; merging each break's values covers leaving the
  // loop from the middle.
  merge_variables(before);
  for (const VariableMap &state : exits.breaks)
    merge_variables(state);
}

}  // namespace Qel::GL::SL
