#ifndef QEL_PRODUCTION_FIXED_SHUFFLE_H
#define QEL_PRODUCTION_FIXED_SHUFFLE_H

#include <cstddef>
#include <cstdint>
#include <random>

// The production's shuffles: for k from 0 to n − 2, swap(k, k + r mod (n − k)) with r the
// next raw output of an MT19937 seeded with 5489. Raw outputs only: std::shuffle and the
// standard distributions differ between libraries, and every run must show the same order.
template <typename Swap>
void fixed_shuffle(std::size_t n, Swap swap) {
  std::mt19937 generator(5489);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const std::uint32_t r = static_cast<std::uint32_t>(generator());
    swap(k, k + r % (n - k));
  }
}

#endif
