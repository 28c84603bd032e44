#ifndef QEL_GL_GLSL_INLINE_CONTENT_INJECTOR_H
#define QEL_GL_GLSL_INLINE_CONTENT_INJECTOR_H

#include <list>
#include <set>
#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Copies the body of a called function in front of the statement that holds the call:
// each parameter becomes a local initialised with its argument, the returned value a
// local whose name apply returns, and "inout" parameters are written back to their
// arguments. Copied declarations and the caller's own are renamed so that no name
// clashes, and the globals the copy needs are moved in front of the caller.
class InlineContentInjector : private TraversingVisitor {
public:
  enum Pass { REFERENCED, INLINE, RENAME };

  // The name of the variable holding the returned value, empty when there is none.
  std::string apply(Stage &stage, FunctionDeclaration &caller, Block &target,
                    std::list<RefPtr<Statement>>::iterator position, FunctionCall &call);

private:
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(FunctionCall &call) override;
  void visit(VariableDeclaration &variable) override;
  void visit(Return &ret) override;

  // Whether the name is taken where the copy goes, by a variable around it or by a name
  // the stage declares at its top; false once the copy stands and only the caller is renamed.
  bool is_visible(const std::string &name) const;
  // Copies the statements up to the first return; whatever follows it never ran.
  void copy_body();
  void add_write_back(const VariableDeclaration &copy, const Expression &argument);

  FunctionDeclaration *source_func = nullptr;
  // Collects the copies; its variables serve as the renaming table.
  Block staging_block;
  Pass pass = REFERENCED;
  RefPtr<Statement> inlined_statement;
  std::set<std::string> referenced_names;
  // The block the copy goes into, looked up rather than listed: most calls copy few names.
  const Block *visible_from = nullptr;
  // The stage the copy goes into, whose top-level names no new name may take.
  const Stage *visible_stage = nullptr;
  // Caller declarations renamed in the last pass, whose resolved references follow them.
  std::set<VariableDeclaration *> renamed;
  // Holds the returned value; read its name only after renaming, which may change it.
  VariableDeclaration *result = nullptr;
};

}  // namespace Qel::GL::SL

#endif
