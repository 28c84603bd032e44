#include "tests/support/shader_validation.h"

#include <algorithm>
#include <sstream>

#include "tests/support/subprocess.h"

namespace QelTest {

std::map<std::string, std::string> glslang_refusals(const std::string &dir, const std::vector<std::string> &files,
                                                    const std::string &config) {
  std::map<std::string, std::string> refused;
  // A process per file took longer than the compilations themselves.
  constexpr std::size_t batch = 64;
  for (std::size_t first = 0; first < files.size(); first += batch) {
    ProgramRun run;
    run.program = "/usr/bin/glslangValidator";
    run.args = {"glslangValidator", config};
    std::map<std::string, std::string> names;
    for (std::size_t i = first; i < std::min(files.size(), first + batch); ++i) {
      run.args.push_back(dir + "/" + files[i]);
      names[run.args.back()] = files[i];
    }
    const ProgramResult result = run_program(run);
    // Each file's path on a line of its own, followed by its errors.
    std::istringstream lines(result.out + result.err);
    const std::string *current = nullptr;
    for (std::string line; std::getline(lines, line);) {
      if (auto named = names.find(line); named != names.end())
        current = &named->second;
      else if (current && line.starts_with("ERROR:"))
        refused[*current] += line + "\n";
    }
  }
  return refused;
}

}  // namespace QelTest
