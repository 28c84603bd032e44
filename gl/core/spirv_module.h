#ifndef QEL_GL_CORE_SPIRV_MODULE_H
#define QEL_GL_CORE_SPIRV_MODULE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/backends/opengl/spirv_module.h"
#include "gl/core/module.h"

namespace Qel::GL {

// Malformed SPIR-V code. The message is one of:
//   "Empty SPIR-V code"
//   "SPIR-V magic number not found"
//   "Truncated SPIR-V header" (fewer than the five header words)
//   "SPIR-V id bound too large" (above 0x400000, the most SPIR-V allows)
//   "Truncated SPIR-V instruction"
//   "SPIR-V instruction of zero words"
//   "Unterminated SPIR-V string literal"
//   "SPIR-V id out of bound" (an id at or above the header's bound)
class invalid_module: public std::runtime_error {
public:
  explicit invalid_module(const std::string &what_arg);
  ~invalid_module() override;
};

// A module of SPIR-V words, with what programs need to know of them: entry points,
// block structures, global variables, specialization constants, and the graph of
// instruction blocks with the specialization constants that guard them.
class SpirVModule: public Module, public OpenGLSpirVModule {
public:
  struct Structure;

  struct StructMember {
    std::string name;
    std::uint32_t type = 0;  // a DataType code, 0 for a structure
    const Structure *structure = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t array_size = 0;  // 0 when not an array
    std::uint32_t array_stride = 0;
    std::uint32_t matrix_stride = 0;
    std::int32_t builtin = -1;
  };

  struct Structure {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t size = 0;  // a multiple of 16
    std::vector<StructMember> members;
  };

  // A storage class of all ones marks a record made for an id no OpVariable defined.
  struct Variable {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    const Structure *structure = nullptr;
    std::uint32_t storage_class = ~0U;
    std::uint32_t array_size = 0;
    std::int32_t location = -1;
    std::int32_t descriptor_set = 0;
    std::int32_t binding = -1;
    std::int32_t builtin = -1;
  };

  struct EntryPoint {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t stage = 0;  // the execution model: 0 vertex ... 4 fragment, 5 compute
    std::vector<const Variable *> globals;
    std::array<std::uint32_t, 3> compute_local_size{};
  };

  struct Constant {
    std::string name;
    std::uint32_t id = 0;
    std::int32_t constant_id = -1;
    std::uint32_t type = 0;
    std::uint32_t value = 0;
  };

  // Entered only when the condition's value is true, or false when negated; always
  // entered without a condition.
  struct InstructionBlock {
    std::uint32_t id = 0;
    bool negate_condition = false;
    const Constant *condition = nullptr;
    std::vector<const Variable *> accessed_variables;
    std::vector<const InstructionBlock *> successors;
  };

  using SpecializationValues = std::map<std::string, int>;
  // By constant id (SpecId).
  using ConstantValues = std::map<std::int32_t, int>;

  SpirVModule() = default;
  // Made of words already known to be valid.
  explicit SpirVModule(std::vector<std::uint32_t> words);

  unsigned get_format() const override { return SPIRV; }

  // Reads the whole stream as code; the bytes after the last whole word of each read are
  // dropped. invalid_module for malformed code, which the module keeps; its reflection
  // then stays as it was.
  void load_code(IO::Base &input);

  const std::vector<std::uint32_t> &get_code() const { return code; }
  const std::vector<EntryPoint> &get_entry_points() const { return reflection.entry_points; }
  const std::vector<Structure> &get_structures() const { return reflection.structures; }
  const std::vector<Variable> &get_variables() const { return reflection.variables; }
  const std::vector<Constant> &get_spec_constants() const { return reflection.spec_constants; }
  const std::vector<InstructionBlock> &get_blocks() const { return reflection.blocks; }
  // True when some block is guarded by a specialization constant.
  bool is_specializable() const { return reflection.specializable; }

  // A copy without the blocks the values exclude and what only they used; boolean
  // constants given 0 become plain false constants. Values of unknown names are ignored.
  std::unique_ptr<SpirVModule> specialize(const SpecializationValues &values) const;
  // In block order.
  std::vector<const InstructionBlock *> collect_reachable_blocks(const ConstantValues &values) const;

  // The reflection of the code; separate so that a failed reflection leaves the
  // previous one in place.
  struct Reflection {
    std::vector<EntryPoint> entry_points;  // by function id
    std::vector<Structure> structures;     // by type id
    std::vector<Variable> variables;       // by id, duplicates merged
    std::vector<Constant> spec_constants;  // by id
    std::vector<InstructionBlock> blocks;  // by label id
    bool specializable = false;
  };

protected:
  void compile(SL::Compiler &compiler) override;

private:
  void reflect();

  std::vector<std::uint32_t> code;
  Reflection reflection;
};

}  // namespace Qel::GL

#endif
