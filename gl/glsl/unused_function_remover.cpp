/*
 * Collects each function after visiting its body, unless it is main with a body or a call through
 * its prototype came first; each call erases the declaration it names.
 */
#include "gl/glsl/unused_function_remover.h"

#include "gl/glsl/node_remover.h"

namespace Qel::GL::SL {

bool UnusedFunctionRemover::apply(Stage &stage) {
  stage.content.visit(*this);
  NodeRemover().apply(stage, nodes_to_remove);
  return !nodes_to_remove.empty();
}

void UnusedFunctionRemover::visit(FunctionCall &call) {
  TraversingVisitor::visit(call);
  // The body is visited before its function is collected, so calls a function makes to itself do
  // not keep it.
  nodes_to_remove.erase(call.declaration);
  if (call.declaration && call.declaration->definition != call.declaration)
    used_definitions.insert(call.declaration->definition);
}

void UnusedFunctionRemover::visit(FunctionDeclaration &function) {
  TraversingVisitor::visit(function);
  const bool live_main = function.name == "main" && !function.body.body.empty();
  if (!live_main && !used_definitions.count(&function))
    nodes_to_remove.insert(&function);
}

}  // namespace Qel::GL::SL
