#include "gl/glsl/function_resolver.h"

#include "gl/glsl/type_queries.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Format variants of an image match functions declared with the generic image.
const std::string &argument_type_name(const TypeDeclaration &type) {
  auto image = dynamic_cast<const ImageTypeDeclaration *>(&type);
  return image && image->base_image ? image->base_image->name : type.name;
}

// Appends to a list that starts at the given position of the text.
void append_listed(std::string &text, std::size_t list_start, const std::string &name) {
  if (text.size() > list_start && !name.empty())
    text += ',';
  text += name;
}

}  // namespace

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
          declaration->body.body.clear();
        }
  } else {
    function.definition = registered ? registered->definition : nullptr;
    if (!registered)
      registered = &function;
  }

  // Each declaration is visited once, before anything else changes its link.
  first_definitions.emplace_back(&function, original_definition);
  TraversingVisitor::visit(function);
}

bool FunctionResolver::can_convert_arguments(const FunctionCall &call, const FunctionDeclaration &declaration) {
  if (call.arguments.size() != declaration.parameters.size())
    return false;
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    TypeDeclaration *from = call.arguments[i]->type;
    TypeDeclaration *to = declaration.parameters[i]->type_declaration;
    if (from == to)
      continue;
    auto basic_from = dynamic_cast<BasicTypeDeclaration *>(from);
    auto basic_to = dynamic_cast<BasicTypeDeclaration *>(to);
    if (!basic_from || !basic_to || !can_convert(*basic_from, *basic_to))
      return false;
  }
  return true;
}

FunctionDeclaration *FunctionResolver::select_overload(const FunctionCall &call) {
  key.assign(call.name).append(1, '(');
  std::size_t name_end = key.size();
  for (const RefPtr<Expression> &argument : call.arguments) {
    if (!argument->type)
      return nullptr;
    append_listed(key, name_end, argument_type_name(*argument->type));
  }
  key += ')';

  auto exact = stage->functions.find(key);
  if (exact != stage->functions.end() && exact->second)
    return exact->second;

  key.resize(name_end);
  FunctionDeclaration *candidate = nullptr;
  for (auto i = stage->functions.lower_bound(key);
       i != stage->functions.end() && i->second && i->second->name == call.name; ++i) {
    if (!can_convert_arguments(call, *i->second))
      continue;
    // Two overloads reached by conversion: the call is ambiguous.
    if (candidate)
      return nullptr;
    candidate = i->second;
  }
  return candidate;
}

void FunctionResolver::visit(FunctionCall &call) {
  if (stage->types.count(call.name)) {
    call.constructor = true;
    if (call.declaration)
      any_resolved = true;
    call.declaration = nullptr;
  } else {
    FunctionDeclaration *selected = select_overload(call);
    if (selected != call.declaration)
      any_resolved = true;
    call.declaration = selected;
  }
  TraversingVisitor::visit(call);
}

}  // namespace Qel::GL::SL
