/*
 * Reports, while walking a stage, three kinds of error: calls of user functions that have no
 * definition and no built-in namesake, calls that recurse, and a user "main" with parameters or a
 * non-void return. Each function visit puts the definition being walked in current_function. A
 * call counts as recursive when its callee is that function, or when the callee's reached set
 * holds it. get_reached builds those sets on demand and caches them in reached, so each
 * definition's callees are gathered once per validator.
 */
#include "gl/glsl/call_validator.h"

#include <vector>

#include "gl/glsl/module_cache.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// A null declaration, from an unresolved call, or one whose source is -1 does not count as the
// user's, so calls of either are never checked here.
bool is_user_function(const FunctionDeclaration *declaration) {
  return declaration && declaration->source != -1;
}

// A declaration of a built-in function's name is an overload of it for a type of the
// source's own, which the target's compiler defines.
bool is_builtin_name(Stage::Type type, const std::string &name) {
  // The stage's own built-ins and the shared ones are both searched, and the null check skips
  // either when it is absent.
  for (const Stage *builtins : {get_builtins(type), get_builtins(Stage::SHARED)})
    if (builtins)
      for (const RefPtr<Statement> &statement : builtins->content.body)
        if (auto *function = exact_cast<const FunctionDeclaration>(statement.get()); function && function->name == name)
          return true;
  return false;
}

// The definitions of the user functions that a definition calls itself.
class DirectCallees : private TraversingVisitor {
public:
  std::set<FunctionDeclaration *> apply(FunctionDeclaration &definition) {
    definition.body.visit(*this);
    return callees;
  }

private:
  using TraversingVisitor::visit;
  void visit(FunctionCall &call) override {
    // Constructors and calls of declarations without a definition add nothing. The walk still
    // continues into the arguments, so calls nested there count too.
    if (!call.constructor && is_user_function(call.declaration) && call.declaration->definition)
      callees.insert(call.declaration->definition);
    TraversingVisitor::visit(call);
  }

  std::set<FunctionDeclaration *> callees;
};

}  // namespace

void CallValidator::visit(FunctionDeclaration &function) {
  if (function.name == "main" && is_user_function(&function)) {
    if (!function.parameters.empty())
      error(function, "Function 'main' cannot take parameters");
    if (function.return_type != "void")
      error(function, "Function 'main' must return 'void'");
  }
  // The previous value comes back after the body, so calls outside any function see null again and
  // are never reported as recursive.
  FunctionDeclaration *outer = current_function;
  current_function = &function;
  TraversingVisitor::visit(function);
  current_function = outer;
}

void CallValidator::visit(FunctionCall &call) {
  if (!call.constructor && is_user_function(call.declaration)) {
    FunctionDeclaration *callee = call.declaration->definition;
    if (!callee) {
      // An undefined user function that shares its name with a built-in is an overload the
      // target's compiler defines, so it is not reported.
      if (!is_builtin_name(stage->type, call.name))
        error(call, format("Call to undefined function '%s'", call.name));
    }
    else if (current_function && (callee == current_function || get_reached(*callee).count(current_function)))
      error(call, format("Recursive call to function '%s'", call.name));
  }
  TraversingVisitor::visit(call);
}

const std::set<FunctionDeclaration *> &CallValidator::get_reached(FunctionDeclaration &definition) {
  // try_emplace stores the empty set before the walk, so a repeated request returns the cached
  // set. For example, if A calls B and B calls C, pending {A} yields B, B yields C, and C yields
  // nothing, giving {B, C}. A joins only if some callee calls it back, and a callee already
  // inserted is not queued again, which ends cycles.
  auto [found, inserted] = reached.try_emplace(&definition);
  if (!inserted)
    return found->second;
  std::set<FunctionDeclaration *> &result = found->second;
  std::vector<FunctionDeclaration *> pending{&definition};
  while (!pending.empty()) {
    FunctionDeclaration *next = pending.back();
    pending.pop_back();
    for (FunctionDeclaration *callee : DirectCallees().apply(*next))
      if (result.insert(callee).second)
        pending.push_back(callee);
  }
  return result;
}

}  // namespace Qel::GL::SL
