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

void append_listed(std::string &list, const std::string &name) {
  if (!list.empty() && !name.empty())
    list += ',';
  list += name;
}

}  // namespace

bool FunctionResolver::apply(Stage &s) {
  stage = &s;
  stage->functions.clear();
  any_resolved = false;
  stage->content.visit(*this);
  for (auto &[function, definition] : first_definitions)
    if (function->definition != definition)
      any_resolved = true;
  return any_resolved;
}

void FunctionResolver::visit(FunctionDeclaration &function) {
  if (function.signature.empty()) {
    std::string types;
    for (const RefPtr<VariableDeclaration> &parameter : function.parameters) {
      // Not registered until every parameter type is known.
      if (!parameter->type_declaration)
        return;
      append_listed(types, parameter->type_declaration->name);
    }
    function.signature = format("(%s)", types);
    any_resolved = true;
  }

  std::string key = function.name + function.signature;
  FunctionDeclaration *&registered = stage->functions[key];
  std::vector<FunctionDeclaration *> &same_key = declarations[key];

  if (function.definition == &function) {
    if (registered && registered->definition) {
      FunctionDeclaration &previous = *registered->definition;
      if (!function.is_override)
        stage->diagnostics.emplace_back(
            Diagnostic::WARN, function.source, function.line,
            format("Overriding function '%s' without the override keyword is deprecated", key));
      if (!previous.is_virtual)
        stage->diagnostics.emplace_back(
            Diagnostic::WARN, function.source, function.line,
            format("Overriding function '%s' not declared as virtual is deprecated", key));
    }
    registered = &function;
    for (FunctionDeclaration *declaration : same_key) {
      set_definition(*declaration, &function);
      declaration->body.body.clear();
    }
  } else {
    set_definition(function, registered ? registered->definition : nullptr);
    if (!registered)
      registered = &function;
  }

  same_key.push_back(&function);
  TraversingVisitor::visit(function);
}

// A declaration met before its definition loses the link until the definition is
// visited; only a link that ends the run different counts as a change.
void FunctionResolver::set_definition(FunctionDeclaration &function, FunctionDeclaration *definition) {
  first_definitions.emplace(&function, function.definition);
  function.definition = definition;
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
  std::string types;
  for (const RefPtr<Expression> &argument : call.arguments) {
    if (!argument->type)
      return nullptr;
    append_listed(types, argument_type_name(*argument->type));
  }

  auto exact = stage->functions.find(format("%s(%s)", call.name, types));
  if (exact != stage->functions.end() && exact->second)
    return exact->second;

  FunctionDeclaration *candidate = nullptr;
  for (auto i = stage->functions.lower_bound(call.name + "(");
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
