/*
 * Runs this test program again, either directly or under apitrace, with a chosen set of GL
 * extensions disabled through the environment. rerun_environment builds the child's environment
 * from the current one plus the path's entries, and run_checked fails the calling test when the
 * child fails or matches no test. The child recognises itself as a rerun through QEL_TEST_GL_PATH,
 * which is set to the path's name. mark_trace writes debug markers into the GL call stream, and
 * calls_after cuts the dumped trace between one marker and the next.
 */
#include "tests/gl/support/gl_paths.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "tests/gl/support/gl_probe.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

namespace QelTest {

const GLPath gl_paths[3] = {
  {"named", ""},
  {"bound", "GL_ARB_direct_state_access"},
  {"classic", "GL_ARB_direct_state_access GL_ARB_texture_storage GL_ARB_buffer_storage "
              "GL_ARB_texture_storage_multisample GL_ARB_vertex_attrib_binding"},
};

const GLPath &bound_path() { return gl_paths[1]; }
const GLPath &classic_path() { return gl_paths[2]; }

namespace {

const char *const rerun_variable = "QEL_TEST_GL_PATH";
const char *const marker_call = "glDebugMessageInsert(";

// rfind(x, 0) == 0 is a prefix test. Any inherited ASAN_OPTIONS or rerun variable is dropped so
// that each appears once, with the values set below.
std::vector<std::string> rerun_environment(const GLPath &path) {
  std::vector<std::string> env;
  for (std::string &entry: environment_with("QELGL_DISABLE_EXTENSIONS", path.disabled))
    if (entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind(rerun_variable, 0) != 0)
      env.push_back(std::move(entry));
  env.push_back(std::string(rerun_variable) + "=" + path.name);
  // All three gl_paths leave setting empty, so for them no entry is added here.
  if (*path.setting)
    env.push_back(path.setting);
  if (std::string_view(path.setting).starts_with("force_gl_renderer=")) {
    // Added to the options the environment may hold: a second entry would go unread.
    const std::string suppressions = posed_renderer_leak_option();
    auto lsan = std::find_if(env.begin(), env.end(),
                             [](const std::string &entry) { return entry.starts_with("LSAN_OPTIONS="); });
    if (lsan != env.end())
      *lsan += ":" + suppressions;
    else
      env.push_back("LSAN_OPTIONS=" + suppressions);
  }
  // apitrace's wrapper is preloaded ahead of the sanitizer's runtime.
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return env;
}

ProgramResult run_checked(ProgramRun &run) {
  ProgramResult result = run_program(run);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Matching no test would otherwise exit 0 and pass unnoticed.
  EXPECT_EQ(result.out.find("[  PASSED  ] 0 tests"), std::string::npos) << "no test matched";
  return result;
}

}  // namespace

bool is_rerun() {
  const char *value = std::getenv(rerun_variable);
  return value && *value;
}

ProgramResult rerun_tests(const std::string &filter, const GLPath &path) {
  ProgramRun run;
  // The running program itself, reached through the Linux proc filesystem.
  run.program = "/proc/self/exe";
  run.args = {run.program, "--gtest_filter=" + filter};
  run.env = rerun_environment(path);
  return run_checked(run);
}

std::vector<std::string> trace_tests(const std::string &filter, const GLPath &path) {
  ScratchDir dir;
  std::string trace = dir.path("calls.trace");
  ProgramRun run;
  run.program = "/usr/bin/apitrace";
  run.args = {run.program, "trace", "--output=" + trace, system_real_path("/proc/self/exe"),
              "--gtest_filter=" + filter};
  run.env = rerun_environment(path);
  run_checked(run);

  ProgramRun dump;
  dump.program = "/usr/bin/apitrace";
  dump.args = {dump.program, "dump", "--color=never", trace};
  // Only the exit code is checked, since a dump prints no gtest summary.
  ProgramResult listing = run_program(dump);
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  std::vector<std::string> calls;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);)
    calls.push_back(line);
  return calls;
}

// Counts by substring, so "glDrawArrays" also counts glDrawArraysInstanced lines.
int count_calls(const std::vector<std::string> &calls, const std::string &text) {
  int n = 0;
  for (const std::string &call: calls)
    if (call.find(text) != std::string::npos)
      ++n;
  return n;
}

void mark_trace(const char *name) {
  // Looked up once per process; ASSERT_NE returns from this void function when the lookup fails.
  static auto insert = reinterpret_cast<PFNGLDEBUGMESSAGEINSERTPROC>(Qel::GL::get_proc_address("glDebugMessageInsert"));
  ASSERT_NE(insert, nullptr);
  // A length of -1 makes GL read name up to its terminating NUL.
  insert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, name);
}

std::vector<std::string> calls_after(const std::vector<std::string> &calls, const std::string &name) {
  // Matching the quoted name keeps marker "a" from matching "ab": the text "\"ab\"" does not
  // contain "\"a\"".
  const std::string quoted = "\"" + name + "\"";
  auto is_marker = [](const std::string &call) { return call.find(marker_call) != std::string::npos; };
  auto start = std::find_if(calls.begin(), calls.end(),
                            [&](const std::string &call) { return is_marker(call) && call.find(quoted) != std::string::npos; });
  if (start == calls.end()) {
    ADD_FAILURE() << "no marker " << name << " in the trace";
    return {};
  }
  ++start;
  // The result excludes both markers and runs to the end of the trace when no later marker
  // follows.
  return std::vector<std::string>(start, std::find_if(start, calls.end(), is_marker));
}

}  // namespace QelTest
