#ifndef QEL_TESTS_GL_GLSL_RESOLVE_HELPERS_H
#define QEL_TESTS_GL_GLSL_RESOLVE_HELPERS_H

#include <list>
#include <memory>
#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/module_cache.h"

namespace QelTest {

// Copies the built-in declarations and the module's shared ones in front of the stage's own
// statements, in the order the compiler driver puts them; the shared stage takes only the
// built-in shared ones.
void copy_declarations_in_front(Qel::GL::SL::Module &module, Qel::GL::SL::Stage &stage);

// A parsed module with one of its stages ready for resolution: the built-in
// declarations and the module's shared ones copied in front of the stage's own
// statements, in the order the compiler driver puts them.
class PreparedStage {
public:
  // The stage of the given type, or the shared stage for SHARED.
  explicit PreparedStage(const std::string &source,
                         Qel::GL::SL::Stage::Type type = Qel::GL::SL::Stage::VERTEX);

  Qel::GL::SL::Stage &stage() { return *stage_; }
  // The dump of the stage's own statements only, as after the copied declarations.
  std::string dump();

private:
  Qel::GL::SL::ModuleCache cache;
  Qel::GL::SL::Stage *stage_ = nullptr;
  // The last copied statement; what the passes insert for the stage's own statements
  // comes after it.
  std::list<Qel::RefPtr<Qel::GL::SL::Statement>>::iterator last_copied;
};

// The first variable of the name in the stage's content block or among the members of
// its structs and blocks; null when there is none.
Qel::GL::SL::VariableDeclaration *find_variable(Qel::GL::SL::Stage &stage, const std::string &name);
// The last statement of the stage's last function, which must be an expression statement.
Qel::GL::SL::Expression &last_expression(Qel::GL::SL::Stage &stage);
// The expression as text: operators between brackets "(a + b)", calls and constructors
// "f(a, b)", swizzles and members "a.xy", subscripts "a[i]", literals as written.
std::string resolved_text(Qel::GL::SL::Expression &expression);

}  // namespace QelTest

#endif
