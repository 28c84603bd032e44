#ifndef QEL_GL_GLSL_CONSTANT_SPECIALIZER_H
#define QEL_GL_GLSL_CONSTANT_SPECIALIZER_H

#include <map>
#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Turns specialisation constants into ordinary constants: strips the first "constant_id"
// layout qualifier of each declaration and, when a value is given for its name, makes
// that value the initialiser (a literal of the declaration's bool, int or uint type).
class ConstantSpecializer : private TraversingVisitor {
public:
  void apply(Stage &stage, const std::map<std::string, int> &values);

private:
  void visit(VariableDeclaration &variable) override;

  const std::map<std::string, int> *values = nullptr;
};

}  // namespace Qel::GL::SL

#endif
