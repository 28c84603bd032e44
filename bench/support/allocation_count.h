#ifndef QEL_BENCH_SUPPORT_ALLOCATION_COUNT_H
#define QEL_BENCH_SUPPORT_ALLOCATION_COUNT_H

// Replaces the global operator new with one that counts its calls, so that a benchmark can
// report the allocations of its timed loop. Defines the operators: include it in one file
// of a program only.

#include <atomic>
#include <cstdlib>
#include <new>

namespace QelBench {

inline std::atomic<long> allocations{0};

inline void *allocate(std::size_t size) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}

}  // namespace QelBench

// All out of line, so that the optimiser pairs no malloc() or free() with the operators.
[[gnu::noinline]] void *operator new(std::size_t size) {
  if (void *p = QelBench::allocate(size))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return QelBench::allocate(size);
}
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }

#endif
