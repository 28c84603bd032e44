// Reading SPIR-V code and specializing it. Only invalid_module may refuse the code; the
// copy that code once accepted makes for any values must be accepted in turn.
#include "gl/core/spirv_module.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace Qel::GL;
  SpirVModule module;
  Qel::IO::Memory input(reinterpret_cast<const char *>(data), size);
  try {
    module.load_code(input);
  } catch (const invalid_module &) {
    return 0;
  }
  // Every constant false, every constant true, and each its own value.
  for (int value : {0, 1, -1}) {
    SpirVModule::SpecializationValues values;
    if (value >= 0)
      for (const SpirVModule::Constant &constant : module.get_spec_constants())
        values[constant.name] = value;
    try {
      module.specialize(values);
    } catch (const invalid_module &) {
      std::abort();
    }
  }
  return 0;
}
