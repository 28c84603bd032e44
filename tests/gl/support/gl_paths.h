#ifndef QEL_TESTS_GL_SUPPORT_GL_PATHS_H
#define QEL_TESTS_GL_SUPPORT_GL_PATHS_H

// Runs tests of this program again in a process of their own, where the back end decides
// its extensions afresh: under another QELGL_DISABLE_EXTENSIONS (to reach the bound and
// the classic GL paths) and, when asked, under apitrace to count the GL calls.

#include <string>
#include <vector>
#include "tests/support/subprocess.h"

namespace QelTest {

struct GLPath {
  const char *name;
  const char *disabled;  // QELGL_DISABLE_EXTENSIONS
  const char *setting = "";  // one more environment entry, "NAME=value"
};

// Named calls; bound calls on immutable storage; bound calls on classic storage.
extern const GLPath gl_paths[3];
const GLPath &bound_path();
const GLPath &classic_path();

// Whether this process is such a rerun; tests meant only for reruns skip otherwise.
bool is_rerun();

// Runs the tests matching the filter under the path; a failure of the run fails the test.
ProgramResult rerun_tests(const std::string &filter, const GLPath &path);

// The same under apitrace; the calls of the trace, one text line each, as apitrace dump
// writes them.
std::vector<std::string> trace_tests(const std::string &filter, const GLPath &path);

// How many of the calls contain the text.
int count_calls(const std::vector<std::string> &calls, const std::string &text);

// Marks a place in the trace: a debug message of the application, which apitrace records
// like any call and the debug output of the tests ignores.
void mark_trace(const char *name);
// The calls between the marker of that name and the next marker; a test failure when the
// trace has no such marker.
std::vector<std::string> calls_after(const std::vector<std::string> &calls, const std::string &name);

}  // namespace QelTest

#endif
