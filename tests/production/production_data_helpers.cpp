/*
 * Runs tests/production/mt19937_reference.py under /usr/bin/python3 with a query and an argument,
 * and returns its standard output as lines.
 */
#include "tests/production/production_data_helpers.h"

#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

#include <sstream>
#include <stdexcept>

namespace QelTest {

std::vector<std::string> mt19937_reference(const std::string &what, const std::string &argument) {
  ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QelTest::source_dir() + "/tests/production/mt19937_reference.py", what, argument};
  const ProgramResult result = run_program(run);
  // A failing script throws with its standard error, so callers never get partial output.
  if (result.exit_code != 0)
    throw std::runtime_error("mt19937_reference.py: " + result.err);
  std::vector<std::string> values;
  std::istringstream lines(result.out);
  // getline drops each newline, and a last line without one is still kept.
  for (std::string line; std::getline(lines, line);)
    values.push_back(line);
  return values;
}

}  // namespace QelTest
