/*
 * Helpers that check the shader compiler's output with outside tools: a stage's file suffix, the
 * message part of a glslangValidator error line, and a spirv-val run on a SPIR-V file.
 */
#include "tests/gl/support/module_validation.h"

#include <regex>
#include "tests/support/subprocess.h"

namespace QelTest {

const char *suffix_of(Qel::GL::SL::Stage::Type type) {
  // Indexed by the stage type's value, so entries must follow the enumerators' order.
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

std::string glslang_message(const std::string &line) {
  // The place "digits:digits: " is optional and the trailing spaces are stripped; a line that does
  // not match is returned whole.
  static const std::regex error("ERROR: (?:[0-9]+:[0-9]+: )?(.*?) *");
  std::smatch match;
  return std::regex_match(line, match, error) ? std::string(match[1]) : line;
}

std::string spirv_val(const std::string &path) {
  ProgramRun run;
  run.program = "/usr/bin/spirv-val";
  run.args = {"spirv-val", "--target-env", "spv1.5", path};
  const ProgramResult result = run_program(run);
  // Only a nonzero exit code counts; anything printed on success is dropped.
  return result.exit_code ? result.out + result.err : std::string();
}

}  // namespace QelTest
