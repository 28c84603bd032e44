#ifndef QEL_TESTS_GL_CORE_PROGRAM_GENERATOR_GLOBALS_HELPERS_H
#define QEL_TESTS_GL_CORE_PROGRAM_GENERATOR_GLOBALS_HELPERS_H

// Globals of a generated program named as the compiler names variables of its own: a
// split array's elements ("a0_0", "q_1"), a split struct's members ("s0_f"), a copied
// local ("t1_1"), an inlined call's result ("_return"). Members of an anonymous block
// that the vertex stage writes and the fragment stage reads, members of an anonymous
// uniform block on the drawn buffer, functions and struct types: a variable the compiler
// makes under such a name would hide the global from what reads, calls or declares it
// after.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace QelTest {

// Types are GLSL's names: "float", "vec2" or "vec3".
struct GlobalValue {
  std::string name;
  std::string type;
};

// Parameters pass by value. The body ends in a conditional return, which keeps the
// function and its calls.
struct GlobalFunction {
  std::string name;
  std::string result;
  std::vector<std::string> parameters;
};

class MadeNameGlobals {
public:
  // Makes every choice at once, each a number below the one handed to choose. A program
  // that declares names again (scoped) gives the names of a few arrays and structs to
  // many, in blocks and in the functions the compiler inlines; the others have main's
  // "float a0[3]" and "S s0" only.
  MadeNameGlobals(const std::function<unsigned(unsigned)> &choose, bool scoped);

  // The vertex stage with its marker; empty when no block passes between the stages.
  const std::string &vertex_stage() const { return vertex; }
  // What the fragment stage declares after the module's own globals.
  const std::string &fragment_declarations() const { return fragment; }
  // The members of the input and uniform blocks.
  const std::vector<GlobalValue> &inputs() const { return block_members; }
  const std::vector<GlobalFunction> &functions() const { return made_functions; }
  // Each has the members of the module's S: "float f; int n;".
  const std::vector<std::string> &struct_types() const { return types; }

private:
  std::string take_name();
  std::vector<GlobalValue> members(unsigned count);
  void write_stages(const std::vector<GlobalValue> &passed);
  void write_vertex_value(const GlobalValue &member, std::set<std::string> &arrays);
  std::string varying_value(const std::string &type);
  void write_uniform_block(const std::vector<GlobalValue> &uniform);
  void write_function();

  std::function<unsigned(unsigned)> choose;
  std::vector<std::string> names_left;
  std::string vertex;
  std::string fragment;
  std::vector<GlobalValue> block_members;
  std::vector<GlobalFunction> made_functions;
  std::vector<std::string> types;
};

}  // namespace QelTest

#endif
