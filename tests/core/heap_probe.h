#ifndef QEL_TESTS_CORE_HEAP_PROBE_H
#define QEL_TESTS_CORE_HEAP_PROBE_H

#include <atomic>
#include <cstddef>

// The sanitizer runtime knows how many heap bytes are live and can report every
// allocation; tests built without it cannot watch allocations and skip those checks.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, std::size_t),
                                                         void (*free_hook)(const volatile void *))
    __attribute__((weak));

namespace QelTest {

inline bool heap_probe_available() { return __sanitizer_get_current_allocated_bytes != nullptr; }

inline std::size_t live_heap_bytes() { return __sanitizer_get_current_allocated_bytes(); }

// The largest single allocation since the last reset_largest_allocation, once
// watch_allocations has been called (and returned true).
inline std::atomic<std::size_t> &largest_allocation() {
  static std::atomic<std::size_t> largest{0};
  return largest;
}

inline void reset_largest_allocation() { largest_allocation() = 0; }

// Starts recording the largest allocation; false when the runtime cannot.
inline bool watch_allocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                __sanitizer_install_malloc_and_free_hooks(
                                    [](const volatile void *, std::size_t size) {
                                      std::size_t seen = largest_allocation().load();
                                      while (size > seen && !largest_allocation().compare_exchange_weak(seen, size)) {
                                      }
                                    },
                                    [](const volatile void *) {}) != 0;
  return installed;
}

}  // namespace QelTest

#endif
