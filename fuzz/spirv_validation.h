// SPIRV-Tools in-process, the validator that judges the compiler's SPIR-V in the fuzz
// targets that write it.
#ifndef QEL_FUZZ_SPIRV_VALIDATION_H
#define QEL_FUZZ_SPIRV_VALIDATION_H

#include <spirv-tools/libspirv.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QelFuzz {

// What the validator says of the module for the environment, one line a message; empty
// when it takes the module.
inline std::string spirv_validator_errors(const std::vector<std::uint32_t> &words, spv_target_env environment) {
  spvtools::SpirvTools tools(environment);
  std::string errors;
  tools.SetMessageConsumer([&](spv_message_level_t, const char *, const spv_position_t &position, const char *message) {
    errors += "word " + std::to_string(position.index) + ": " + message + "\n";
  });
  if (!tools.Validate(words) && errors.empty())
    errors = "refused without a message\n";
  return errors;
}

}  // namespace QelFuzz

#endif
