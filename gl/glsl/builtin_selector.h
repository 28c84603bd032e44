#ifndef QEL_GL_GLSL_BUILTIN_SELECTOR_H
#define QEL_GL_GLSL_BUILTIN_SELECTOR_H

#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// Picks the built-in statements a stage can reach, so that the hundreds of built-in
// function declarations no stage calls are never copied and resolved. Every variable
// and every type but the image types is reached. A call reaches the functions of its
// name with as many parameters as it has arguments: no other overload can be selected
// for it. A name used in any other role reaches every function and image type of that
// name, as a clash of names must still be seen. The functions and types named by
// reached functions are reached in turn.
class BuiltinSelector {
public:
  // Takes the names the statements use.
  void add_names(const Stage &stage);
  // Clones of the reachable statements of a built-in stage, in their order.
  std::list<RefPtr<Statement>> select(const Stage &builtins);
  // Once the stage is resolved, deletes the copied functions that only calls reached and
  // no call links to, and the copied image types nothing uses, so that later passes do
  // not walk them. The overloads of a name whose call is not linked yet all stay.
  void remove_unused(Stage &stage);

  // A name with the argument count of a call, or any_arity for every other use.
  using Use = std::pair<std::string, std::size_t>;
  static constexpr std::size_t any_arity = static_cast<std::size_t>(-1);

private:
  std::unordered_set<std::string> names;
  std::set<Use> calls;
  // Uses taken since the last selection, whose functions are still to be reached.
  std::vector<Use> pending;
  // The copies remove_unused may delete.
  std::unordered_set<const Node *> removable;
};

}  // namespace Qel::GL::SL

#endif
