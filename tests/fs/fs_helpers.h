#ifndef QEL_TESTS_FS_FS_HELPERS_H
#define QEL_TESTS_FS_FS_HELPERS_H

#include "tests/support/scratch_dir.h"

#include <string>
#include <vector>

namespace QelTest {

// Runs a Python 3 script with the given lines on its standard input and returns the
// lines it prints. Fails the calling test (through an exception) when Python fails.
std::vector<std::string> run_python(const std::string &script, const std::vector<std::string> &input);

// Runs a shell command and returns its standard output split into lines.
std::vector<std::string> run_command(const std::string &command);

// Small helpers for building trees in tests; each throws std::runtime_error on failure.
void make_symlink(const std::string &target, const std::string &link);
void make_dir(const std::string &path);

}  // namespace QelTest

#endif
