#ifndef QEL_TESTS_CORE_HEAP_PROBE_H
#define QEL_TESTS_CORE_HEAP_PROBE_H

#include <cstddef>

// The sanitizer runtime knows how many heap bytes are live; tests built without it
// cannot watch allocations and skip those checks.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace QelTest {

inline bool heap_probe_available() { return __sanitizer_get_current_allocated_bytes != nullptr; }

inline std::size_t live_heap_bytes() { return __sanitizer_get_current_allocated_bytes(); }

}  // namespace QelTest

#endif
