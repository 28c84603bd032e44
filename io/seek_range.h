#ifndef QEL_IO_SEEK_RANGE_H
#define QEL_IO_SEEK_RANGE_H

#include "io/mode.h"

#include <cstdint>

namespace Qel::IO {

// Moves from origin (within 0..limit) by offset; false when the target leaves the
// range. Computed without overflow, whatever the offset.
inline bool seek_within(std::uint64_t origin, SeekOffset offset, std::uint64_t limit, std::uint64_t &target) {
  if (offset < 0) {
    std::uint64_t back = -static_cast<std::uint64_t>(offset);
    if (back > origin)
      return false;
    target = origin - back;
  } else {
    if (static_cast<std::uint64_t>(offset) > limit - origin)
      return false;
    target = origin + offset;
  }
  return true;
}

}  // namespace Qel::IO

#endif
