#ifndef QEL_CORE_TIME_H
#define QEL_CORE_TIME_H

#include <sys/time.h>

#include <cstdint>
#include <ctime>

namespace Qel {
namespace Time {

// Time is counted in whole microseconds. Both are plain counts so that the usual
// arithmetic applies: Instant - Instant is a Duration, Instant + Duration an Instant.

// Microseconds since 1970-01-01 00:00:00 UTC on the wall clock.
using Instant = std::int64_t;
// A span of microseconds; one second is 1000000.
using Duration = std::int64_t;

// The wall clock (it follows changes to the system time; it is not monotonic).
Instant now();

// CPU time used by the whole process so far, user and system together.
Duration get_cpu_time();

// Suspends the calling thread for at least the span. Signals do not lengthen the
// sleep: after an interruption only the remainder is slept. A negative span throws
// system_error "nanosleep: <EINVAL text>".
void sleep(Duration span);

// Conversions to and from the system's structures. Division truncates toward zero,
// so a negative count gives a negative sub-second part.
timespec to_timespec(std::int64_t count);
timeval to_timeval(std::int64_t count);
std::int64_t from_timeval(const timeval &tv);

}  // namespace Time
}  // namespace Qel

#endif
