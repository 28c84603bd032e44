/*
 * Inlines one call through passes sharing staging_block and referenced_names. A REFERENCED pass
 * collects the names the target block uses; parameters and body are cloned into staging_block and
 * renamed against those names and the visible scope. A second REFERENCED pass collects the names
 * the copies use, and a RENAME pass over the caller moves its own clashing declarations aside. The
 * copies are then spliced in before position and the callee's dependencies reordered in front of
 * the caller.
 */
#include "gl/glsl/inline_content_injector.h"

#include <cstddef>
#include <vector>

#include "gl/glsl/dependency_collector.h"
#include "gl/glsl/node_reorderer.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

std::string InlineContentInjector::apply(Stage &stage, FunctionDeclaration &caller, Block &target,
                                         std::list<RefPtr<Statement>>::iterator position,
                                         FunctionCall &call) {
  source_func = call.declaration->definition;
  pass = REFERENCED;
  target.visit(*this);
  visible_from = &target;
  visible_stage = &stage;

  pass = INLINE;
  staging_block.parent = &target;
  staging_block.variables.clear();
  std::vector<VariableDeclaration *> copies;
  for (const RefPtr<VariableDeclaration> &parameter : source_func->parameters) {
    RefPtr<VariableDeclaration> copy(parameter->clone());
    // The copy becomes a plain local, so an "in" or "inout" qualifier must not stay on it.
    copy->interface.clear();
    pass = RENAME;
    copy->visit(*this);
    pass = INLINE;
    copies.push_back(copy.get());
    staging_block.body.push_back(copy);
  }
  copy_body();

  pass = REFERENCED;
  referenced_names.clear();
  visible_from = nullptr;
  staging_block.variables.clear();
  // From here staging_block's variables fill with caller declarations and referenced_names holds
  // the names the copies use, so a caller local named like anything in the copy is renamed.
  staging_block.visit(*this);

  pass = RENAME;
  // A renamed caller declaration takes a name free in the caller and among the copies.
  staging_block.parent = &caller.body;
  caller.visit(*this);

  // Arguments are cloned only after the caller is renamed, so when the call lies in the caller the
  // copies read its final names; positions beyond the shorter of the two lists are left alone.
  for (std::size_t i = 0; i < copies.size() && i < call.arguments.size(); ++i) {
    if (call.arguments[i])
      copies[i]->init_expression = RefPtr<Expression>(call.arguments[i]->clone());
    // For an inout parameter "a" with argument "v.x" this appends "v.x = a;" after the copied
    // body, using a's name after renaming.
    if (source_func->parameters[i]->interface == "inout")
      add_write_back(*copies[i], *call.arguments[i]);
  }

  // Copies of built-in code are the stage's own code now, not declarations to leave out.
  if (source_func->source == -1)
    for (RefPtr<Statement> &statement : staging_block.body) {
      statement->source = 0;
      statement->line = 1;
    }
  // splice moves the copies without cloning and leaves staging_block's body empty for the next
  // call.
  target.body.splice(position, staging_block.body);
  staging_block.parent = nullptr;

  std::set<Node *> dependencies = DependencyCollector().apply(*source_func);
  NodeReorderer().apply(stage, caller, dependencies);
  return result ? result->name : std::string();
}

bool InlineContentInjector::is_visible(const std::string &name) const {
  return visible_from && is_declared_in_scope(*visible_stage, *visible_from, name);
}

void InlineContentInjector::copy_body() {
  // Each statement is visited in the INLINE pass, where only a return with a value produces
  // inlined_statement; anything else is cloned unchanged, and the result is then renamed.
  for (const RefPtr<Statement> &statement : source_func->body.body) {
    bool is_return = exact_cast<Return>(statement.get()) != nullptr;
    inlined_statement.reset();
    statement->visit(*this);
    // A return without a value leaves nothing behind.
    if (!inlined_statement && !is_return)
      inlined_statement = RefPtr<Statement>(statement->clone());
    if (inlined_statement) {
      pass = RENAME;
      inlined_statement->visit(*this);
      pass = INLINE;
      staging_block.body.push_back(inlined_statement);
    }
    if (is_return)
      break;
  }
  inlined_statement.reset();
}

void InlineContentInjector::add_write_back(const VariableDeclaration &copy, const Expression &argument) {
  RefPtr<VariableReference> value(new VariableReference);
  value->name = copy.name;
  RefPtr<Assignment> assignment(new Assignment);
  assignment->oper = &Operator::get_operator("=", Operator::BINARY);
  assignment->left = RefPtr<Expression>(argument.clone());
  assignment->right = value;
  RefPtr<ExpressionStatement> statement(new ExpressionStatement);
  statement->expression = assignment;
  staging_block.body.push_back(statement);
}

void InlineContentInjector::visit(VariableReference &reference) {
  if (pass == REFERENCED) {
    referenced_names.insert(reference.name);
  } else if (pass == RENAME) {
    // A resolved reference follows its declaration only when this call renamed it; an unresolved
    // one is looked up by name in the staging table.
    if (reference.declaration) {
      if (renamed.count(reference.declaration))
        reference.name = reference.declaration->name;
      return;
    }
    auto found = staging_block.variables.find(reference.name);
    if (found != staging_block.variables.end())
      reference.name = found->second->name;
  }
}

void InlineContentInjector::visit(MemberAccess &access) {
  // A member of an anonymous block is read by its own name, which a local of that name hides.
  if (pass == REFERENCED)
    if (auto instance = exact_cast<VariableReference>(access.left.get());
        instance && is_anonymous_block_name(instance->name))
      referenced_names.insert(access.member);
  TraversingVisitor::visit(access);
}

void InlineContentInjector::visit(FunctionCall &call) {
  if (pass == REFERENCED)
    referenced_names.insert(call.name);
  TraversingVisitor::visit(call);
}

void InlineContentInjector::visit(VariableDeclaration &variable) {
  // Children go first, so the initialiser is renamed before this declaration enters the table.
  TraversingVisitor::visit(variable);
  if (pass == REFERENCED) {
    // Type names count as taken, so a copied variable named like a type the target uses is treated
    // as a clash.
    referenced_names.insert(variable.type);
  } else if (pass == RENAME) {
    bool clash = staging_block.variables.count(variable.name) || referenced_names.count(variable.name) ||
                 is_visible(variable.name);
    // The original name keeps mapping to the declaration after a rename. Example: parameter "x"
    // copied where the target already uses "x" is registered under "x", takes an unused name, and
    // body references to "x" are rewritten to that name.
    staging_block.variables[variable.name] = &variable;
    if (!clash)
      return;
    std::string name = get_unused_variable_name(*visible_stage, staging_block, variable.name);
    // get_unused_variable_name may hand back the name itself, and then nothing is renamed.
    if (name == variable.name)
      return;
    staging_block.variables[name] = &variable;
    variable.name = name;
    renamed.insert(&variable);
  }
}

void InlineContentInjector::visit(Return &ret) {
  if (pass != INLINE || !ret.expression) {
    TraversingVisitor::visit(ret);
    return;
  }
  // A return with a value becomes a local of the function's return type initialised with a clone
  // of the value; copy_body stops at that return, so one such local is made per call.
  RefPtr<VariableDeclaration> declaration(new VariableDeclaration);
  declaration->source = ret.source;
  declaration->line = ret.line;
  declaration->type = source_func->return_type;
  declaration->name = get_unused_variable_name(*visible_stage, staging_block, "_return");
  declaration->init_expression = RefPtr<Expression>(ret.expression->clone());
  result = declaration.get();
  inlined_statement = declaration;
}

}  // namespace Qel::GL::SL
