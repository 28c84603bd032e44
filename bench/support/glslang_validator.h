#ifndef QEL_BENCH_SUPPORT_GLSLANG_VALIDATOR_H
#define QEL_BENCH_SUPPORT_GLSLANG_VALIDATOR_H

// glslangValidator as a process, the peer the compiler benchmarks time beside their
// in-process compiles: stage texts written to files it recognises by their suffix, and
// the timing loop of one command.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/run_quietly.h"

namespace QelBench {

// Files in a fresh temporary directory, removed with it at the end of the object's life.
class StageFiles {
public:
  // (file name, text) pairs; a name with an empty text is only reserved, for an output.
  explicit StageFiles(const std::vector<std::pair<std::string, std::string>> &files) {
    if (!mkdtemp(directory.data())) {
      directory.clear();
      return;
    }
    for (const auto &[name, text] : files) {
      paths.push_back(directory + "/" + name);
      if (!text.empty())
        std::ofstream(paths.back()) << text;
    }
  }
  ~StageFiles() {
    for (const std::string &path : paths)
      std::remove(path.c_str());
    if (!directory.empty())
      rmdir(directory.c_str());
  }
  StageFiles(const StageFiles &) = delete;
  StageFiles &operator=(const StageFiles &) = delete;

  bool ok() const { return !directory.empty(); }
  const std::string &path(std::size_t i) const { return paths[i]; }

private:
  std::string directory = "/tmp/qel_bench_stages_XXXXXX";
  std::vector<std::string> paths;
};

// Times glslangValidator run with the arguments, after a first run that must succeed.
inline void time_glslang_validator(benchmark::State &state, const std::vector<std::string> &arguments) {
  std::vector<std::string> command = {"glslangValidator"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (run_quietly(command) != 0) {
    state.SkipWithError("glslangValidator refused the stages or did not run");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(run_quietly(command));
}

}  // namespace QelBench

#endif
