#ifndef QEL_GL_GLSL_INLINEABLE_FUNCTION_LOCATOR_H
#define QEL_GL_GLSL_INLINEABLE_FUNCTION_LOCATOR_H

#include <cstdint>
#include <map>
#include <set>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Finds the function definitions whose body may be copied in place of a call: no "out"
// parameter, no conditional or loop, at most one return, no call of itself, and at most
// one call in the stage unless the function comes from the built-in module.
class InlineableFunctionLocator : private TraversingVisitor {
public:
  std::set<FunctionDeclaration *> apply(Stage &stage);

private:
  void visit(FunctionCall &call) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Return &ret) override;

  std::map<FunctionDeclaration *, std::uint32_t> refcounts;
  std::set<FunctionDeclaration *> inlineable;
  FunctionDeclaration *current_function = nullptr;
  std::uint32_t return_count = 0;
};

}  // namespace Qel::GL::SL

#endif
