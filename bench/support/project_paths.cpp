/*
 * Turns the two tree-path macros from build_paths.h into strings.
 */
#include "bench/support/project_paths.h"

#include "build_paths.h"

namespace QelBench {

std::string source_dir() { return QEL_SOURCE_DIR; }

std::string binary_dir() { return QEL_BINARY_DIR; }

}  // namespace QelBench
