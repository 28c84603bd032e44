#include "core/time.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "core/except.h"

namespace Qel {
namespace Time {

namespace {
constexpr std::int64_t MICROS_PER_SECOND = 1000000;
}

Instant now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return from_timeval(tv);
}

Duration get_cpu_time() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<Duration>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * MICROS_PER_SECOND +
         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

void sleep(Duration span) {
  timespec left = to_timespec(span);
  timespec remaining;
  // Restarting with the whole span after each signal would let periodic signals
  // postpone the wake-up for ever, so only what is left is slept again.
  while (nanosleep(&left, &remaining) != 0) {
    if (errno != EINTR)
      throw system_error("nanosleep", -1);
    left = remaining;
  }
}

timespec to_timespec(std::int64_t count) {
  timespec ts;
  ts.tv_sec = count / MICROS_PER_SECOND;
  ts.tv_nsec = (count % MICROS_PER_SECOND) * 1000;
  return ts;
}

timeval to_timeval(std::int64_t count) {
  timeval tv;
  tv.tv_sec = count / MICROS_PER_SECOND;
  tv.tv_usec = count % MICROS_PER_SECOND;
  return tv;
}

std::int64_t from_timeval(const timeval &tv) {
  return static_cast<std::int64_t>(tv.tv_sec) * MICROS_PER_SECOND + tv.tv_usec;
}

}  // namespace Time
}  // namespace Qel
