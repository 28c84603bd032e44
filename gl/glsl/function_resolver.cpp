/*
 * Links function declarations and calls in one walk over a stage. A declaration visit builds the
 * signature from the parameter types, enters the name and signature as a key through function_map,
 * and points the declaration at the definition in force for that key. A call visit marks a type
 * name as a constructor or lets OverloadSelection pick a declaration from Stage::functions. Before
 * it changes anything, each declaration's definition link is saved in first_definitions. apply
 * compares the saved links with the final ones, so a link that is merely rebuilt to its old value
 * reports no change.
 */
#include "gl/glsl/function_resolver.h"

#include "strings/format.h"

namespace Qel::GL::SL {

bool FunctionResolver::apply(Stage &s) {
  stage = &s;
  function_map.take(stage->functions);
  any_resolved = false;
  stage->content.visit(*this);
  for (auto &[function, definition] : first_definitions)
    if (function->definition != definition)
      any_resolved = true;
  return any_resolved;
}

void FunctionResolver::visit(FunctionDeclaration &function) {
  // A signature is built once. Any parameter whose type is still unknown leaves the function
  // unsigned and unregistered for this run.
  if (function.signature.empty()) {
    std::string types = "(";
    for (const RefPtr<VariableDeclaration> &parameter : function.parameters) {
      // Not registered until every parameter type is known.
      if (!parameter->type_declaration)
        return;
      append_listed(types, 1, parameter->type_declaration->name);
    }
    function.signature = types + ')';
    any_resolved = true;
  }

  key.assign(function.name).append(function.signature);
  // first_of_key is true only when this name and signature is new to the map in this run.
  auto [slot, first_of_key] = function_map.emplace(stage->functions, key, nullptr);
  FunctionDeclaration *&registered = slot->second;
  FunctionDeclaration *original_definition = function.definition;

  if (function.definition == &function) {
    if (registered && registered->definition) {
      FunctionDeclaration &previous = *registered->definition;
      if (!function.is_override)
        stage->diagnostics.emplace_back(
            Diagnostic::WARN, function.source, function.line,
            format("Overriding function '%s' without the override keyword is deprecated", slot->first));
      if (!previous.is_virtual)
        stage->diagnostics.emplace_back(
            Diagnostic::WARN, function.source, function.line,
            format("Overriding function '%s' not declared as virtual is deprecated", slot->first));
    }
    registered = &function;
    // Only a signature met before can have declarations waiting for this body.
    if (!first_of_key)
      for (auto &[declaration, original] : first_definitions)
        if (declaration->name == function.name && declaration->signature == function.signature) {
          declaration->definition = &function;
          // This also clears the earlier definition of the signature, which loses its body to the
          // later one.
          declaration->body.body.clear();
        }
  } else {
    // A forward declaration follows whichever definition is registered so far, or none. The first
    // declaration of a key registers itself.
    function.definition = registered ? registered->definition : nullptr;
    if (!registered)
      registered = &function;
  }

  // Each declaration is visited once, before anything else changes its link.
  first_definitions.emplace_back(&function, original_definition);
  TraversingVisitor::visit(function);
}

void FunctionResolver::visit(FunctionCall &call) {
  if (stage->types.count(call.name)) {
    call.constructor = true;
    if (call.declaration)
      any_resolved = true;
    call.declaration = nullptr;
  } else {
    FunctionDeclaration *selected;
    overloads.select(stage->functions, call, selected);
    if (selected != call.declaration)
      any_resolved = true;
    call.declaration = selected;
  }
  TraversingVisitor::visit(call);
}

}  // namespace Qel::GL::SL
