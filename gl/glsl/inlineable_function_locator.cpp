/*
 * Walks the stage once, counting calls to each definition. A definition enters the set when its
 * declaration is reached with fewer than two calls seen, or comes from the built-in module, and
 * has no "out" parameter. It leaves the set when a later call, a conditional, a loop, a second
 * return or a call from its own body disqualifies it.
 */
#include "gl/glsl/inlineable_function_locator.h"

#include <algorithm>

namespace Qel::GL::SL {

std::set<FunctionDeclaration *> InlineableFunctionLocator::apply(Stage &stage) {
  stage.content.visit(*this);
  return inlineable;
}

void InlineableFunctionLocator::visit(FunctionCall &call) {
  FunctionDeclaration *def = call.declaration ? call.declaration->definition : nullptr;
  if (def) {
    std::uint32_t &count = refcounts[def];
    ++count;
    // Built-in definitions stay however often they are called; a call to the function being
    // visited is recursion.
    if (count > 1 && def->source != -1)
      inlineable.erase(def);
    else if (def == current_function)
      inlineable.erase(def);
  }
  TraversingVisitor::visit(call);
}

void InlineableFunctionLocator::visit(FunctionDeclaration &function) {
  bool has_out = std::any_of(function.parameters.begin(), function.parameters.end(),
                             [](const RefPtr<VariableDeclaration> &p) { return p->interface == "out"; });
  FunctionDeclaration *def = function.definition;
  if (def) {
    // Only calls seen so far count here; a later second call removes the definition at that call.
    std::uint32_t count = refcounts[def];
    if ((count < 2 || function.source == -1) && !has_out)
      inlineable.insert(def);
  }
  FunctionDeclaration *saved = current_function;
  current_function = &function;
  return_count = 0;
  TraversingVisitor::visit(function);
  current_function = saved;
}

void InlineableFunctionLocator::visit(Conditional &conditional) {
  TraversingVisitor::visit(conditional);
  inlineable.erase(current_function);
}

void InlineableFunctionLocator::visit(Iteration &iteration) {
  TraversingVisitor::visit(iteration);
  inlineable.erase(current_function);
}

void InlineableFunctionLocator::visit(Return &ret) {
  TraversingVisitor::visit(ret);
  if (return_count)
    inlineable.erase(current_function);
  ++return_count;
}

}  // namespace Qel::GL::SL
