#ifndef QEL_TESTS_SUPPORT_SUBPROCESS_H
#define QEL_TESTS_SUPPORT_SUBPROCESS_H

#include "tests/support/scratch_dir.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace QelTest {

// How to start a program: its file, its whole argument vector (argv[0] included, so a
// test can choose the start-up command freely), its environment and directory.
struct ProgramRun {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;  // empty: the test's own environment
  std::string cwd;               // empty: the test's own directory
  bool close_err = false;        // start it with standard error closed
};

struct ProgramResult {
  int exit_code = -1;  // -1 when a signal ended the program
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs the program to its end, collecting both output streams.
ProgramResult run_program(const ProgramRun &run);

// Standard output of a shell command; throws std::runtime_error when it cannot start or
// fails.
std::string shell_output(const std::string &command);

// The path of a test program built from tests/<folder>/programs/<name>.cpp.
std::string test_program(const std::string &name);

// Runs the command on an X server of its own whose one screen is `screen` (WxHxDEPTH), for
// programs that need a desktop of a given size or take it full screen.
ProgramRun on_own_x_server(const std::string &screen, const std::vector<std::string> &command);

// The test's environment with one variable set to the value.
std::vector<std::string> environment_with(const std::string &name, const std::string &value);
// The test's environment with each variable set to its value.
std::vector<std::string> environment_with(
    std::initializer_list<std::pair<std::string, std::string>> variables);

// realpath(3) of an existing path.
std::string system_real_path(const std::string &path);

// Each throws std::runtime_error on failure.
void make_directory(const std::string &path);
void copy_file(const std::string &from, const std::string &to);
void make_symbolic_link(const std::string &target, const std::string &link);

}  // namespace QelTest

#endif
