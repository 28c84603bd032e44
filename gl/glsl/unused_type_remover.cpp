/*
 * Visits the stage in order, collecting each type declaration when it is met and erasing any type
 * a later declaration, variable, function or expression refers to; what remains goes to
 * NodeRemover.
 */
#include "gl/glsl/unused_type_remover.h"

#include "gl/glsl/node_remover.h"

namespace Qel::GL::SL {

bool UnusedTypeRemover::apply(Stage &stage) {
  stage.content.visit(*this);
  NodeRemover().apply(stage, nodes_to_remove);
  return !nodes_to_remove.empty();
}

void UnusedTypeRemover::visit(RefPtr<Expression> &expression) {
  // An expression's type counts as a use, so a type carried only by an expression stays.
  nodes_to_remove.erase(expression->type);
  expression->visit(*this);
}

void UnusedTypeRemover::visit(BasicTypeDeclaration &type) {
  nodes_to_remove.erase(type.base_type);
  nodes_to_remove.insert(&type);
}

void UnusedTypeRemover::visit(ImageTypeDeclaration &type) {
  nodes_to_remove.erase(type.base_type);
  nodes_to_remove.erase(type.base_image);
  nodes_to_remove.insert(&type);
}

void UnusedTypeRemover::visit(StructDeclaration &strct) {
  nodes_to_remove.insert(&strct);
  TraversingVisitor::visit(strct);
}

void UnusedTypeRemover::visit(VariableDeclaration &variable) {
  nodes_to_remove.erase(variable.type_declaration);
  TraversingVisitor::visit(variable);
}

void UnusedTypeRemover::visit(FunctionDeclaration &function) {
  nodes_to_remove.erase(function.return_type_declaration);
  TraversingVisitor::visit(function);
}

}  // namespace Qel::GL::SL
