#ifndef QEL_GL_GLSL_OVERLOAD_SELECTION_H
#define QEL_GL_GLSL_OVERLOAD_SELECTION_H

#include <map>
#include <string>
#include <unordered_set>

#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// Picks the overload of a call among functions keyed by name and signature, as
// Stage::functions holds them: the exact match of the argument types, else the only
// one they convert to.
class OverloadSelection {
public:
  // Only these declarations may be chosen; with none given, every one may.
  explicit OverloadSelection(const std::unordered_set<const FunctionDeclaration *> *visible = nullptr)
      : visible(visible) {}

  // False when the choice depends on a declaration that is not visible. Otherwise
  // selected is the overload, or null when the call has an untyped argument, fits
  // none or fits several.
  bool select(const NameMap<FunctionDeclaration *> &functions, const FunctionCall &call,
              FunctionDeclaration *&selected);

private:
  bool is_visible(const FunctionDeclaration *function) const { return !visible || visible->count(function); }
  static bool can_convert_arguments(const FunctionCall &call, const FunctionDeclaration &declaration);

  const std::unordered_set<const FunctionDeclaration *> *visible;
  // Reused for the lookup keys, which are built for every call.
  std::string key;
};

// Appends a name to a comma-separated list that starts at the given position of the text.
void append_listed(std::string &text, std::size_t list_start, const std::string &name);

}  // namespace Qel::GL::SL

#endif
