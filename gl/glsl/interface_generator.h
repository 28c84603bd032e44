#ifndef QEL_GL_GLSL_INTERFACE_GENERATOR_H
#define QEL_GL_GLSL_INTERFACE_GENERATOR_H

#include <list>
#include <set>
#include <string>
#include <vector>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Writes the interface declarations a stage leaves implicit: an "in" for every name that
// only the previous stage declares as "out" (linked both ways), a global output for every
// "out" declared inside a function (an assignment of its initialiser stays in its place),
// and the outputs and assignments that a "passthrough" statement stands for. Outputs of a
// vertex or geometry stage that it generates carry the stage's prefix "_vs_out_" or
// "_gs_out_". A geometry stage cannot reach an array output of the previous stage and gets
// a warning instead.
class InterfaceGenerator : private TraversingVisitor {
public:
  // True when the stage changed.
  bool apply(Stage &stage);

private:
  using Position = std::list<RefPtr<Statement>>::iterator;

  void visit(Block &block) override;
  void visit(VariableReference &reference) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Passthrough &passthrough) override;

  // A declaration of interface iface named name, shaped after source; null when the
  // stage already has a variable of that name or a geometry stage cannot take source.
  VariableDeclaration *generate_interface(VariableDeclaration &source, const std::string &iface,
                                          const std::string &name);
  // "target = value;" in front of the statement being visited; target may be dotted.
  ExpressionStatement &insert_assignment(const std::string &target, RefPtr<Expression> value);
  std::string change_prefix(const std::string &name) const;

  Stage *stage = nullptr;
  std::string in_prefix;
  std::string out_prefix;
  bool function_scope = false;
  bool changed = false;
  std::vector<VariableDeclaration *> declared_inputs;
  Block *iface_target_block = nullptr;
  Position iface_insert_point;
  Position assignment_insert_point;
  std::set<Node *> nodes_to_remove;
};

}  // namespace Qel::GL::SL

#endif
