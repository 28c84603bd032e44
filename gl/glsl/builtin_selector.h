#ifndef QEL_GL_GLSL_BUILTIN_SELECTOR_H
#define QEL_GL_GLSL_BUILTIN_SELECTOR_H

#include <list>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// Picks the built-in statements a stage can reach, so that the hundreds of built-in
// function declarations no stage calls are never copied and resolved. Every variable
// and every type but the image types is reached; a function or an image type is when
// the stage's statements use its name in any role (calls select among all overloads of
// a name, and a clash of names must still be seen), and so are the functions and types
// named by reached functions.
class BuiltinSelector {
public:
  // Takes the names the statements use.
  void add_names(const Stage &stage);
  // Clones of the reachable statements of a built-in stage, in their order.
  std::list<RefPtr<Statement>> select(const Stage &builtins);

private:
  std::unordered_set<std::string> names;
  // Names taken since the last selection, whose functions are still to be reached.
  std::vector<std::string> pending;
};

}  // namespace Qel::GL::SL

#endif
