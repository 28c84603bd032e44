/*
 * Runs glslangValidator -c to get its default limits, then rewrites only the
 * MaxCombinedTextureImageUnits line with the given count and keeps every other line as printed.
 */
#include "tests/support/glslang_config.h"

#include "strings/utils.h"
#include "tests/support/subprocess.h"

namespace QelTest {

std::string glslang_config(unsigned texture_units) {
  ProgramRun dump;
  dump.program = "/usr/bin/glslangValidator";
  dump.args = {"glslangValidator", "-c"};
  ProgramResult defaults = run_program(dump);
  std::string config;
  for (const std::string &line : Qel::split(defaults.out, '\n')) {
    // The prefix includes the space, so only that exact setting is replaced.
    if (line.starts_with("MaxCombinedTextureImageUnits "))
      config += "MaxCombinedTextureImageUnits " + std::to_string(texture_units) + "\n";
    else
      config += line + "\n";
  }
  return config;
}

}  // namespace QelTest
