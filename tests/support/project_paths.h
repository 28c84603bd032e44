#ifndef QEL_TESTS_SUPPORT_PROJECT_PATHS_H
#define QEL_TESTS_SUPPORT_PROJECT_PATHS_H

#include <string>

namespace QelTest {

// The absolute paths of the clone's source tree, of its build tree and of the folder the
// test programs are built into. Only project_paths.cpp knows them: an object that held them
// would differ from clone to clone, and a compiler cache shared by clones could not reuse it.
std::string source_dir();
std::string binary_dir();
std::string test_programs_dir();

}  // namespace QelTest

#endif
