#ifndef QEL_GL_GLSL_BUILTIN_SELECTOR_H
#define QEL_GL_GLSL_BUILTIN_SELECTOR_H

#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// Picks the built-in statements a stage can reach, so that the hundreds of built-in
// function declarations no stage calls are never copied and resolved. Every variable
// and every type but the image types is reached. A call reaches the functions of its
// name with as many parameters as it has arguments, and of those only the ones whose
// parameters take the argument types the call's text makes certain: a float literal, a
// constructor, or a variable declared once, of a type no value of another type converts
// to or from (such a type must match exactly). A name used in any other role reaches
// every function and image type of that name, as a clash of names must still be seen.
// The functions and types named by reached functions are reached in turn.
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

  // A name with the argument count of a call, or any_arity for every other use. The
  // arguments of a call are listed with commas: the type each has for certain, or
  // nothing. As collected they may name a variable ("$name") or a constructor or
  // function ("#name"), which the declarations decide.
  struct Use {
    std::string name;
    std::size_t arity;
    std::string arguments;

    bool operator<(const Use &other) const {
      return std::tie(name, arity, arguments) < std::tie(other.name, other.arity, other.arguments);
    }
  };
  static constexpr std::size_t any_arity = static_cast<std::size_t>(-1);

  // The type of every name declared once, as a global variable that is no array and no
  // built-in one: every reference of the name means that variable, as a local of the
  // name would be a second declaration and no interface is generated for a global name.
  // Empty for the other variable names. And the names declared as types.
  struct Declarations {
    std::unordered_map<std::string, std::string> variables;
    std::unordered_set<std::string> types;

    void add_variable(const std::string &name, const std::string &type, bool array, bool global);
    // The use with its arguments reduced to certain types.
    Use decide(const Use &use) const;
  };

private:
  // Every name met in another role than a call, once: a stage repeats its names often.
  std::unordered_set<std::string> names;
  std::set<Use> calls;
  // Calls met since the last selection, whose functions are still to be reached.
  std::vector<Use> pending;
  Declarations declarations;
  // The copies remove_unused may delete.
  std::unordered_set<const Node *> removable;
};

}  // namespace Qel::GL::SL

#endif
