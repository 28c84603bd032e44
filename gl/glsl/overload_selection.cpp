/*
 * Chooses the function declaration a call resolves to. select builds a key from the call's name
 * and argument type names and tries it as an exact signature. Failing that, it scans every
 * signature of that name for one the arguments convert to. The optional visible set limits which
 * declarations may decide the outcome.
 */
#include "gl/glsl/overload_selection.h"

#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

namespace {

// Format variants of an image match functions declared with the generic image.
const std::string &argument_type_name(const TypeDeclaration &type) {
  auto image = exact_cast<const ImageTypeDeclaration>(&type);
  return image && image->base_image ? image->base_image->name : type.name;
}

}  // namespace

void append_listed(std::string &text, std::size_t list_start, const std::string &name) {
  // A comma goes in only when the list already has text and the new name is not empty. Listing
  // vec3 and then float after 'f(' gives 'f(vec3,float'.
  if (text.size() > list_start && !name.empty())
    text += ',';
  text += name;
}

bool OverloadSelection::select(const NameMap<FunctionDeclaration *> &functions,
                               const FunctionCall &call, FunctionDeclaration *&selected) {
  selected = nullptr;
  // For f(vec3, float) the key becomes 'f(vec3,float)', the form the signature keys take in the
  // map.
  key.assign(call.name).append(1, '(');
  std::size_t name_end = key.size();
  for (const RefPtr<Expression> &argument : call.arguments) {
    // An argument without a type cannot be matched: the call gets no overload, but the answer
    // still counts as decided.
    if (!argument->type)
      return true;
    append_listed(key, name_end, argument_type_name(*argument->type));
  }
  key += ')';

  auto exact = functions.find(key);
  // An entry holding a null declaration counts as no match.
  if (exact != functions.end() && exact->second) {
    if (!is_visible(exact->second))
      return false;
    selected = exact->second;
    return true;
  }

  // The keys of one name follow each other, as no name holds a parenthesis.
  key.resize(name_end);
  FunctionDeclaration *candidate = nullptr;
  // lower_bound on 'f(' passes over the plain key 'f' and every other name. The scan ends at the
  // first key that does not start with 'f(' or that holds null.
  for (auto i = functions.lower_bound(key); i != functions.end() && i->second && i->first.starts_with(key); ++i) {
    if (!is_visible(i->second))
      return false;
    if (!can_convert_arguments(call, *i->second))
      continue;
    // Two overloads reached by conversion: the call is ambiguous.
    if (candidate)
      return true;
    candidate = i->second;
  }
  selected = candidate;
  return true;
}

bool OverloadSelection::can_convert_arguments(const FunctionCall &call, const FunctionDeclaration &declaration) {
  // A declaration fits only when the counts match and each argument has either the parameter's
  // exact type or a basic type convertible to it. Structs and images need the exact type.
  if (call.arguments.size() != declaration.parameters.size())
    return false;
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    TypeDeclaration *from = call.arguments[i]->type;
    TypeDeclaration *to = declaration.parameters[i]->type_declaration;
    if (from == to)
      continue;
    auto basic_from = exact_cast<BasicTypeDeclaration>(from);
    auto basic_to = exact_cast<BasicTypeDeclaration>(to);
    if (!basic_from || !basic_to || !can_convert(*basic_from, *basic_to))
      return false;
  }
  return true;
}

}  // namespace Qel::GL::SL
