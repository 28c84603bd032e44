#ifndef QEL_BENCH_SUPPORT_API_TRACE_H
#define QEL_BENCH_SUPPORT_API_TRACE_H

// Counting the GL calls of a benchmark with apitrace: the program runs one of its own
// benchmarks again under `apitrace trace`, that run marks the calls to count, and the
// counting run reads the dump of the trace. Needs apitrace on PATH.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/gl_context.h"

namespace QelBench {

using Calls = std::vector<std::string>;

inline const char *const traced_run_variable = "QEL_BENCH_TRACED";

// Whether this process is the run under apitrace.
inline bool is_traced_run() {
  const char *value = std::getenv(traced_run_variable);
  return value && *value;
}

// A place in the trace: a debug message of the application, which apitrace records like
// any call.
inline void mark_trace(const char *name) {
  static const auto insert = gl_entry<PFNGLDEBUGMESSAGEINSERTPROC>("glDebugMessageInsert");
  insert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, name);
}

// Runs the program with the arguments and the environment entries added (replacing any
// sanitizer options), its standard output into the file; the wait status, -1 when it did not start.
inline int run_into(const std::vector<std::string> &args, const std::vector<std::string> &added_env,
                    const std::string &output) {
  std::vector<std::string> strings = args;
  std::vector<char *> argv;
  for (std::string &arg : strings)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = added_env;
  std::vector<char *> envp;
  for (char **e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 13) != "ASAN_OPTIONS=")
      envp.push_back(*e);
  for (std::string &entry : env_strings)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// The calls of the benchmarks matching the filter run under apitrace, one text line each
// as apitrace dump writes them; nullopt with the reason in `error` when a step failed.
inline std::optional<Calls> trace_benchmarks(const std::string &filter, std::string &error) {
  char directory[] = "/tmp/qel_bench_trace_XXXXXX";
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (!mkdtemp(directory) || length <= 0) {
    error = "no scratch directory or no program path";
    return std::nullopt;
  }
  const std::string trace = std::string(directory) + "/calls.trace";
  const std::string log = std::string(directory) + "/run.txt";
  const std::string dump = std::string(directory) + "/calls.txt";
  std::optional<Calls> calls;
  if (run_into({"apitrace", "trace", "--output=" + trace, std::string(self, static_cast<std::size_t>(length)),
                "--benchmark_filter=" + filter},
               // apitrace's wrapper is preloaded ahead of a sanitizer's runtime.
               {std::string(traced_run_variable) + "=1", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
               log) != 0)
    error = "the run under apitrace failed";
  else if (run_into({"apitrace", "dump", "--color=never", trace}, {}, dump) != 0)
    error = "apitrace dump failed";
  else {
    calls.emplace();
    std::ifstream lines(dump);
    for (std::string line; std::getline(lines, line);)
      calls->push_back(line);
  }
  for (const std::string &file : {trace, log, dump})
    std::remove(file.c_str());
  rmdir(directory);
  return calls;
}

// The calls between the marker of that name and the next marker; empty without it.
inline Calls calls_after(const Calls &calls, const std::string &name) {
  const std::string quoted = "\"" + name + "\"";
  auto is_marker = [](const std::string &call) { return call.find("glDebugMessageInsert(") != std::string::npos; };
  auto start = std::find_if(calls.begin(), calls.end(), [&](const std::string &call) {
    return is_marker(call) && call.find(quoted) != std::string::npos;
  });
  if (start == calls.end())
    return {};
  ++start;
  return Calls(start, std::find_if(start, calls.end(), is_marker));
}

// How many of the calls contain the text.
inline int count_calls(const Calls &calls, const std::string &text) {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string &call) { return call.find(text) != std::string::npos; }));
}

// The two roles of one benchmark named `name`: in the traced run it runs `marked`, which
// marks what to count; otherwise it traces that run and returns the calls after `marker`
// (nullopt, with the benchmark skipped, in the traced run or when tracing failed).
template <typename Marked>
std::optional<Calls> traced_calls(benchmark::State &bench, const std::string &name, const char *marker, Marked marked) {
  if (is_traced_run()) {
    for (auto _ : bench)
      marked();
    return std::nullopt;
  }
  std::optional<Calls> calls;
  std::string error;
  for (auto _ : bench)
    calls = trace_benchmarks("^" + name + "(/|$)", error);
  if (!calls)
    bench.SkipWithError(error.c_str());
  else if (calls_after(*calls, marker).empty()) {
    bench.SkipWithError("no calls after the marker in the trace");
    calls.reset();
  } else
    calls = calls_after(*calls, marker);
  return calls;
}

}  // namespace QelBench

#endif
