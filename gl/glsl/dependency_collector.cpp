/*
 * Walks a node and gathers the declarations it depends on into one set that lives as long as the
 * collector, so each apply returns everything gathered so far. Variable declarations and functions
 * are remembered once walked, which ends recursion.
 */
#include "gl/glsl/dependency_collector.h"

namespace Qel::GL::SL {

std::set<Node *> DependencyCollector::apply(Node &node) {
  node.visit(*this);
  return dependencies;
}

void DependencyCollector::visit(VariableReference &reference) {
  VariableDeclaration *declaration = reference.declaration;
  // A declaration already walked, such as a local declared earlier in the same body, is not added
  // to the dependencies.
  if (declaration && !visited_declarations.count(declaration)) {
    dependencies.insert(declaration);
    declaration->visit(*this);
  }
}

void DependencyCollector::visit(FunctionCall &call) {
  if (call.declaration) {
    dependencies.insert(call.declaration);
    if (call.declaration->definition)
      call.declaration->definition->visit(*this);
  }
  TraversingVisitor::visit(call);
}

void DependencyCollector::visit(VariableDeclaration &variable) {
  visited_declarations.insert(&variable);
  if (variable.type_declaration) {
    dependencies.insert(variable.type_declaration);
    // A struct's member types become dependencies too; base types of basic and image
    // types are not followed.
    variable.type_declaration->visit(*this);
  }
  TraversingVisitor::visit(variable);
}

void DependencyCollector::visit(FunctionDeclaration &function) {
  // insert reports false for a function seen before, so recursive and repeated calls stop here.
  if (!visited_functions.insert(&function).second)
    return;
  TraversingVisitor::visit(function);
}

}  // namespace Qel::GL::SL
