#ifndef QEL_TESTS_GL_SUPPORT_FAULT_MODULES_H
#define QEL_TESTS_GL_SUPPORT_FAULT_MODULES_H

// The modules of tests/gl/glsl/faults/: programs written outside the project on which the
// compiler once went wrong, the first line of each saying how. The target sweep reads the
// whole folder; tests of single faults read them by name, so each exists once.

#include <string>

#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

namespace QelTest {

// The text of tests/gl/glsl/faults/<name>.glsl.
inline std::string fault_module(const std::string &name) {
  return read_bytes(QelTest::source_dir() + "/tests/gl/glsl/faults/" + name + ".glsl");
}

}  // namespace QelTest

#endif
