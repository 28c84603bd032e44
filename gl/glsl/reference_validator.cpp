/*
 * Walks a resolved stage as a Validator and reports, through error, each node whose link the
 * resolver passes left empty. current_function tracks the innermost function being visited, so
 * that references to its parameters are not taken for stage inputs.
 */
#include "gl/glsl/reference_validator.h"

#include <algorithm>

#include "strings/format.h"
#include "strings/utils.h"

namespace Qel::GL::SL {

// A type without a base name needs no link; one with a name but no base_type was never resolved.
void ReferenceValidator::visit(BasicTypeDeclaration &type) {
  if (!type.base.empty() && !type.base_type)
    error(type, format("Use of undeclared type '%s'", type.base));
}

void ReferenceValidator::visit(ImageTypeDeclaration &type) {
  if (!type.base.empty() && !type.base_type)
    error(type, format("Use of undeclared type '%s'", type.base));
}

void ReferenceValidator::visit(VariableDeclaration &variable) {
  if (!variable.type_declaration)
    error(variable, format("Use of undeclared type '%s'", variable.type));
  TraversingVisitor::visit(variable);
}

void ReferenceValidator::visit(FunctionDeclaration &function) {
  if (!function.return_type_declaration)
    error(function, format("Use of undeclared type '%s'", function.return_type));
  // Saved and restored around the traversal so that nested visits leave the outer function in
  // place.
  FunctionDeclaration *outer = current_function;
  current_function = &function;
  TraversingVisitor::visit(function);
  current_function = outer;
}

bool ReferenceValidator::is_parameter(const VariableDeclaration &declaration) const {
  return current_function && std::ranges::any_of(current_function->parameters, [&](const auto &parameter) {
           return parameter.get() == &declaration;
         });
}

// Outside the vertex stage, an input that is neither built in (gl_ prefix) nor a function
// parameter must be linked to an output of the previous stage.
void ReferenceValidator::visit(VariableReference &reference) {
  VariableDeclaration *declaration = reference.declaration;
  if (!declaration) {
    error(reference, format("Use of undeclared variable '%s'", reference.name));
  } else if (stage->type != Stage::VERTEX && reference.name.compare(0, 3, "gl_") != 0 &&
             declaration->interface == "in" && !declaration->linked_declaration && !is_parameter(*declaration)) {
    error(reference, format("Use of unlinked input %s '%s'", declaration->block_declaration ? "block" : "variable",
                            reference.name));
  }
}

void ReferenceValidator::visit(MemberAccess &access) {
  // A member can only be resolved against a typed left side, so a missing link counts as an error
  // only then.
  if (access.left->type && !access.declaration)
    error(access, format("Use of undeclared member '%s'", access.member));
  TraversingVisitor::visit(access);
}

void ReferenceValidator::visit(FunctionCall &call) {
  std::string arguments;
  // The argument type names form the signature in the message, e.g. "No matching overload found
  // for 'f(float, int)'". A single untyped argument suppresses the no-match errors, but an
  // undeclared name is still reported.
  bool all_typed = true;
  for (const RefPtr<Expression> &argument : call.arguments) {
    if (argument->type)
      append_separated(arguments, ", ", argument->type->name);
    else
      all_typed = false;
  }

  if (call.constructor) {
    if (!call.type && all_typed)
      error(call, format("No matching %s found for '%s(%s)'", "constructor", call.name, arguments));
  } else if (!call.declaration) {
    // The first entry of stage->functions at or after the name shows whether any function of that
    // name exists. This separates an undeclared function from a failed overload match.
    auto candidate = stage->functions.lower_bound(call.name);
    bool overloaded = candidate != stage->functions.end() && candidate->second->name == call.name;
    if (!overloaded)
      error(call, format("Call to undeclared function '%s'", call.name));
    else if (all_typed)
      error(call, format("No matching %s found for '%s(%s)'", "overload", call.name, arguments));
  }
  TraversingVisitor::visit(call);
}

}  // namespace Qel::GL::SL
