/*
 * Starts child programs with posix_spawn and collects their output, and provides path, environment
 * and file helpers for tests. run_program turns args and env into null-ended pointer arrays, sends
 * the child's stdout and stderr to close-on-exec pipes, drains both pipes and only then reaps the
 * child. A child's inherited environment drops ctest's shard variables. Failing system calls throw
 * std::runtime_error with errno's text; a failed spawn instead returns exit code 127.
 */
#include "tests/support/subprocess.h"

#include "tests/support/project_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace QelTest {

namespace {

// Call this while errno still holds the failing call's error.
[[noreturn]] void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// ctest's settings for one shard of a test program (tests/CMakeLists.txt) stay with that
// process: a rerun of one of its tests must run that test whatever shard it falls in, and
// must not write its results over the shard's.
bool is_shard_setting(const char *entry) {
  for (const char *name: {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0)
      return true;
  return false;
}

// Copies this process's NAME=value entries, leaving out the shard settings.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char **entry = environ; *entry; ++entry)
    if (!is_shard_setting(*entry))
      env.push_back(*entry);
  return env;
}

// The pointers stay valid only while texts lives unchanged; the trailing null ends the array, as
// argv and envp require.
std::vector<char *> pointers(const std::vector<std::string> &texts) {
  std::vector<char *> result;
  for (const std::string &text : texts)
    result.push_back(const_cast<char *>(text.c_str()));
  result.push_back(nullptr);
  return result;
}

// Reads both pipes until both are closed, so neither child stream can block.
void drain(int out_fd, int err_fd, std::string &out, std::string &err) {
  // A closed descriptor is set to -1, which poll skips, so one array serves every pass.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string *sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to a read, so a hang-up shows up as a zero read and the pipe
      // gets closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, got);
      } else if (got == 0 || errno != EINTR) {
        // Zero means end of file; an error other than EINTR also closes that pipe instead of
        // throwing.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

std::string shell_output(const std::string &command) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  // pclose returns the wait status, so any nonzero exit or a signal counts as failure.
  if (pclose(pipe) != 0)
    throw std::runtime_error("failed: " + command);
  return out;
}

ProgramResult run_program(const ProgramRun &run) {
  int out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the original ends close at exec; only the dup2 copies at 1 and 2 reach the
  // program.
  if (pipe2(out_pipe, O_CLOEXEC) < 0 || pipe2(err_pipe, O_CLOEXEC) < 0)
    fail("pipe2");
  std::vector<char *> argv = pointers(run.args);
  std::vector<std::string> inherited;
  // An empty env means inherit; inherited must outlive envp, which points into it.
  if (run.env.empty())
    inherited = child_environment();
  std::vector<char *> envp = pointers(run.env.empty() ? inherited : run.env);

  // posix_spawn shares the test's memory until the exec instead of copying its page
  // tables, which under AddressSanitizer's shadow memory cost more than most children.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  // With close_err nothing is duplicated onto 2, so err gets only end of file and stays empty.
  if (run.close_err)
    posix_spawn_file_actions_addclose(&actions, 2);
  else
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The child changes directory before the exec; the parent's directory is untouched.
  if (!run.cwd.empty())
    posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
  pid_t pid = 0;
  int error = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends here, so drain sees end of file once the child's copies
  // close.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (error != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    ProgramResult result;
    // 127 is the shell's code for a command that could not run; signal stays 0.
    result.exit_code = 127;
    result.err = "cannot start " + run.program + ": " + std::strerror(error);
    return result;
  }

  ProgramResult result;
  // Drain before waiting: a child that fills a pipe would block and never exit.
  drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      fail("waitpid");
  // After a signal, exit_code keeps its -1 and signal holds the number.
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

std::string test_program(const std::string &name) {
  return QelTest::test_programs_dir() + "/" + name;
}

ProgramRun on_own_x_server(const std::string &screen, const std::vector<std::string> &command) {
  ProgramRun run;
  run.program = "/usr/bin/python3";
  // The script comes from the source tree; the screen and then the command follow as its
  // arguments.
  run.args = {"python3", source_dir() + "/tests/support/on-own-x-server.py", screen};
  run.args.insert(run.args.end(), command.begin(), command.end());
  return run;
}

std::vector<std::string> environment_with(const std::string &name, const std::string &value) {
  return environment_with({{name, value}});
}

std::vector<std::string> environment_with(
    std::initializer_list<std::pair<std::string, std::string>> variables) {
  // Each pair removes every entry that starts with NAME= and then appends its own, so when a name
  // repeats the last pair wins.
  std::vector<std::string> env = child_environment();
  for (const auto &[name, value] : variables) {
    const std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string &entry) { return entry.starts_with(prefix); });
    env.push_back(prefix + value);
  }
  return env;
}

std::string system_real_path(const std::string &path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer))
    fail("realpath " + path);
  return buffer;
}

void make_directory(const std::string &path) {
  if (mkdir(path.c_str(), 0755) < 0)
    fail("mkdir " + path);
}

void copy_file(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  if (!in || !out)
    throw std::runtime_error("copying " + from + " to " + to + " failed");
  out.close();
  // The copy gets mode 0755 whatever the source's mode was.
  if (chmod(to.c_str(), 0755) < 0)
    fail("chmod " + to);
}

void make_symbolic_link(const std::string &target, const std::string &link) {
  if (symlink(target.c_str(), link.c_str()) < 0)
    fail("symlink " + link);
}

}  // namespace QelTest
