#ifndef QEL_TESTS_GL_SUPPORT_GL_PROBE_H
#define QEL_TESTS_GL_SUPPORT_GL_PROBE_H

// Runs gl_probe_main (tests/gl/backends/opengl/programs) in an environment of its own,
// where the back end decides its extensions afresh, and reads its "key value" lines.

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace QelTest {

// The leak checker's option for a run in which Mesa poses as another GPU (force_gl_renderer):
// Mesa then leaks a byte of its own (see the file).
inline std::string posed_renderer_leak_option() {
  return "suppressions=" + source_dir() + "/tests/gl/support/posed_renderer_leaks.supp";
}

struct ProbeOutput {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::map<std::string, std::string> values;  // a later line of a key wins
  std::string err;

  // The value of a key; a test failure and "" when the probe printed none.
  std::string operator[](const std::string &key) const {
    auto found = values.find(key);
    if (found == values.end()) {
      ADD_FAILURE() << "the probe printed no " << key << "; its errors: " << err;
      return "";
    }
    return found->second;
  }
};

// profile: "core" or "compat"; env: the probe's whole environment, empty for the test's own.
inline ProbeOutput run_probe(const std::string &profile, const std::vector<std::string> &commands,
                             const std::vector<std::string> &env) {
  ProgramRun run;
  run.program = test_program("gl_probe_main");
  run.args = {run.program, profile};
  run.args.insert(run.args.end(), commands.begin(), commands.end());
  run.env = env;
  ProgramResult result = run_program(run);

  ProbeOutput output;
  output.exit_code = result.exit_code;
  output.err = result.err;
  std::size_t start = 0;
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    if (end == std::string::npos)
      end = result.out.size();
    std::string line = result.out.substr(start, end - start);
    output.lines.push_back(line);
    std::size_t blank = line.find(' ');
    if (blank != std::string::npos)
      output.values[line.substr(0, blank)] = line.substr(blank + 1);
    start = end + 1;
  }
  return output;
}

// With a variable name, it is set to the value.
inline ProbeOutput run_probe(const std::string &profile, const std::vector<std::string> &commands,
                             const std::string &variable = "", const std::string &value = "") {
  return run_probe(profile, commands, variable.empty() ? std::vector<std::string>() : environment_with(variable, value));
}

}  // namespace QelTest

#endif
