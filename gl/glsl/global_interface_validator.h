#ifndef QEL_GL_GLSL_GLOBAL_INTERFACE_VALIDATOR_H
#define QEL_GL_GLSL_GLOBAL_INTERFACE_VALIDATOR_H

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "gl/glsl/validator.h"

namespace Qel::GL::SL {

// Checks the uniforms and uniform blocks of all stages of a module together: one name
// has one location, descriptor set, binding and type everywhere, and two names never
// share a location or a binding.
class GlobalInterfaceValidator : public Validator {
public:
  struct UniformInfo {
    VariableDeclaration *node = nullptr;
    TypeDeclaration *type = nullptr;
    // The block name for a block instance.
    std::string name;
    std::int32_t location = -1;
    std::uint32_t location_count = 1;
    std::uint32_t desc_set = 0;
    std::int32_t binding = -1;
  };

  void apply(Module &module);
  void check_uniform(const UniformInfo &uniform);

private:
  using Validator::visit;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  std::list<UniformInfo> uniforms;
  std::map<std::string, const UniformInfo *> uniforms_by_name;
  std::map<std::int32_t, const UniformInfo *> used_locations;
  std::map<std::uint32_t, std::map<std::int32_t, const UniformInfo *>> used_bindings;
};

}  // namespace Qel::GL::SL

#endif
