#ifndef QEL_BENCH_SUPPORT_PROJECT_PATHS_H
#define QEL_BENCH_SUPPORT_PROJECT_PATHS_H

#include <string>

namespace QelBench {

// The clone's source tree and build tree. Only project_paths.cpp knows them: an object that
// held them would differ from clone to clone, and a compiler cache shared by clones could
// not reuse it.
std::string source_dir();
std::string binary_dir();

}  // namespace QelBench

#endif
