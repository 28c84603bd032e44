#include "gl/glsl/function_inliner.h"

#include <cstddef>
#include <set>
#include <string>

#include "gl/glsl/flow_analysis.h"
#include "gl/glsl/inline_content_injector.h"
#include "gl/glsl/inlineable_function_locator.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// The name that stands for the missing value of an inlined call of a void function.
const char unused_result_name[] = "_qel_unused_from_inline";

// An "inout" argument is written back after the copied body, so it must name the same
// storage when evaluated a second time.
bool is_plain_lvalue(const Expression &expression) {
  if (exact_cast<const VariableReference>(&expression))
    return true;
  if (auto access = exact_cast<const MemberAccess>(&expression))
    return is_plain_lvalue(*access->left);
  if (auto swizzle = exact_cast<const Swizzle>(&expression))
    return is_plain_lvalue(*swizzle->left);
  if (auto binary = dynamic_cast<const BinaryExpression *>(&expression))
    return binary->oper && binary->oper->token[0] == '[' && !exact_cast<const Assignment>(binary) &&
           exact_cast<const Literal>(binary->right.get()) && is_plain_lvalue(*binary->left);
  return false;
}

// The variable an lvalue expression names storage of.
const VariableDeclaration *root_declaration(const Expression &expression) {
  if (auto reference = exact_cast<const VariableReference>(&expression))
    return reference->declaration;
  if (auto access = exact_cast<const MemberAccess>(&expression))
    return root_declaration(*access->left);
  if (auto swizzle = exact_cast<const Swizzle>(&expression))
    return root_declaration(*swizzle->left);
  if (auto binary = dynamic_cast<const BinaryExpression *>(&expression))
    return root_declaration(*binary->left);
  return nullptr;
}

bool is_unused_result(const Statement &statement) {
  auto expression = exact_cast<const ExpressionStatement>(&statement);
  if (!expression)
    return false;
  auto reference = exact_cast<const VariableReference>(expression->expression.get());
  return reference && reference->name == unused_result_name;
}

}  // namespace

bool FunctionInliner::apply(Stage &s) {
  stage = &s;
  inlineable = InlineableFunctionLocator().apply(s);
  any_inlined = false;
  s.content.visit(*this);
  return any_inlined;
}

void FunctionInliner::visit(RefPtr<Expression> &expression) {
  inline_result.reset();
  expression->visit(*this);
  if (inline_result) {
    if (inline_result.get() != expression.get())
      expression = inline_result;
    any_inlined = true;
    inline_result.reset();
  }
}

void FunctionInliner::visit(Block &block) {
  if (inlined_here)
    return;
  BlockScope scope(current_block, &block);
  auto saved_statement = current_statement;
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    current_statement = i;
    (*i)->visit(*this);
    if (inlined_here) {
      // A void call standing alone leaves nothing to evaluate.
      if (is_unused_result(**i))
        block.body.erase(i);
      break;
    }
  }
  current_statement = saved_statement;
}

void FunctionInliner::visit(BinaryExpression &binary) {
  visit(binary.left);
  // The right operand of "&&" and "||" runs only for some values of the left one; its
  // calls' effects must not move in front of the statement.
  if (!is_short_circuit(binary) && !inlined_here)
    visit(binary.right);
}

void FunctionInliner::visit(TernaryExpression &ternary) {
  visit(ternary.condition);
}

void FunctionInliner::visit(FunctionCall &call) {
  if (inlined_here)
    return;
  for (RefPtr<Expression> &argument : call.arguments) {
    visit(argument);
    if (inlined_here)
      return;
  }
  if (!current_function || !may_inline(call) || !may_run_first(call))
    return;
  InlineContentInjector injector;
  std::string name = injector.apply(*stage, *current_function, *current_block, current_statement, call);
  RefPtr<VariableReference> reference(new VariableReference);
  reference->name = name.empty() ? unused_result_name : name;
  inline_result = reference;
  inlineable.erase(current_function);
  inlined_here = true;
}

bool FunctionInliner::may_inline(const FunctionCall &call) const {
  if (!call.declaration || !call.declaration->definition || !inlineable.count(call.declaration->definition))
    return false;
  const FunctionDeclaration &definition = *call.declaration->definition;
  for (std::size_t i = 0; i < definition.parameters.size() && i < call.arguments.size(); ++i)
    if (definition.parameters[i]->interface == "inout" && !is_plain_lvalue(*call.arguments[i]))
      return false;
  return true;
}

// The copied body runs in front of the statement, so nothing that GLSL evaluates before
// the call may write anything or read what the body may write: globals and the call's
// own out and inout arguments.
bool FunctionInliner::may_run_first(FunctionCall &call) const {
  EvaluationEffects before = effects_evaluated_before(**current_statement, call);
  if (before.writes)
    return false;
  std::set<const VariableDeclaration *> written;
  const FunctionDeclaration &definition = *call.declaration->definition;
  for (std::size_t i = 0; i < definition.parameters.size() && i < call.arguments.size(); ++i)
    if (definition.parameters[i]->interface == "out" || definition.parameters[i]->interface == "inout")
      written.insert(root_declaration(*call.arguments[i]));
  for (const VariableDeclaration *read : before.reads) {
    if (written.count(read))
      return false;
    auto global = stage->content.variables.find(read->name);
    bool is_global = global != stage->content.variables.end() && global->second == read;
    if (is_global && !is_read_only(*read, stage->content))
      return false;
  }
  return true;
}

void FunctionInliner::visit(FunctionDeclaration &function) {
  // The built-in module's bodies are left as they are written; only copies of them change.
  if (function.source == -1)
    return;
  FunctionDeclaration *saved = current_function;
  current_function = &function;
  TraversingVisitor::visit(function);
  inlined_here = false;
  current_function = saved;
}

void FunctionInliner::visit(Iteration &iteration) {
  // The init statement runs once in front of the loop, so copies for it go there; the
  // condition and the loop expression run every round and are left alone.
  if (iteration.init_statement)
    iteration.init_statement->visit(*this);
  iteration.body.visit(*this);
}

}  // namespace Qel::GL::SL
