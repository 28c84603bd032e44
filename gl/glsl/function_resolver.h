#ifndef QEL_GL_GLSL_FUNCTION_RESOLVER_H
#define QEL_GL_GLSL_FUNCTION_RESOLVER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gl/glsl/map_refill.h"
#include "gl/glsl/module.h"
#include "gl/glsl/overload_selection.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Marks calls of type names as constructors and links every other call to the overload
// its argument types select: the exact match, else the only one they convert to. Gives
// each function declaration its signature and links it to the definition in force; a
// later definition of a signature replaces an earlier one, which loses its body, with a
// warning when the replacement lacks "override" or the replaced one "virtual". Rebuilds
// Stage::functions.
class FunctionResolver : private TraversingVisitor {
public:
  // True when some link or signature changed.
  bool apply(Stage &stage);

private:
  void visit(FunctionDeclaration &function) override;
  void visit(FunctionCall &call) override;

  Stage *stage = nullptr;
  MapRefill<NameMap<FunctionDeclaration *>> function_map;
  // The definition links as the run found them: a declaration met before its definition
  // loses the link until the definition is visited, which is no change by itself.
  std::vector<std::pair<FunctionDeclaration *, FunctionDeclaration *>> first_definitions;
  OverloadSelection overloads;
  // Reused for the lookup keys, which are built for every declaration.
  std::string key;
  bool any_resolved = false;
};

}  // namespace Qel::GL::SL

#endif
