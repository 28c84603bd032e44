#ifndef QEL_BENCH_SUPPORT_THREAD_TIME_H
#define QEL_BENCH_SUPPORT_THREAD_TIME_H

// The running thread's processor time, for benchmarks that compare two of their own runs
// on a machine that other work shares: waiting for the processor counts in neither.

#include <time.h>

namespace QelBench {

inline double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace QelBench

#endif
