#ifndef QEL_TESTS_DATAFILE_SOURCE_HELPERS_H
#define QEL_TESTS_DATAFILE_SOURCE_HELPERS_H

#include "tests/support/scratch_dir.h"

#include <string>
#include <vector>

namespace QelTest {


// Runs a shell command and returns its standard output split into lines; throws
// std::runtime_error when the command fails.
std::vector<std::string> run_lines(const std::string &command);

// Quotes a word for the shell.
std::string shell_quote(const std::string &word);

}  // namespace QelTest

#endif
