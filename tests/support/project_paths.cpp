/*
 * Returns the build paths that build_paths.h defines as macros, each as a new string.
 */
#include "tests/support/project_paths.h"

#include "build_paths.h"

namespace QelTest {

std::string source_dir() { return QEL_SOURCE_DIR; }

std::string binary_dir() { return QEL_BINARY_DIR; }

std::string test_programs_dir() { return QEL_TEST_PROGRAMS; }

}  // namespace QelTest
