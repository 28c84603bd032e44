#ifndef QEL_BENCH_SUPPORT_RUN_QUIETLY_H
#define QEL_BENCH_SUPPORT_RUN_QUIETLY_H

// Runs a program found on PATH with its standard output sent to /dev/null, for benchmarks
// that time a tool as a process beside the library in-process.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace QelBench {

// The wait status of the run, -1 when it could not start. args[0] names the program.
inline int run_quietly(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

}  // namespace QelBench

#endif
