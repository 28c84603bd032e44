#ifndef QEL_IO_MODE_H
#define QEL_IO_MODE_H

#include <cstdint>

namespace Qel::IO {

// Access mode of a stream. The low two bits are the access; the others are options
// that only descriptor-backed streams act on.
enum Mode : std::int32_t {
  M_NONE = 0,
  READ = 1,
  WRITE = 2,
  READ_WRITE = 3,
  APPEND = 4,
  NONBLOCK = 8,
  INHERIT = 16,
};

constexpr Mode operator|(Mode a, Mode b) { return static_cast<Mode>(static_cast<std::int32_t>(a) | b); }
constexpr Mode operator&(Mode a, Mode b) { return static_cast<Mode>(static_cast<std::int32_t>(a) & b); }
constexpr Mode operator~(Mode a) { return static_cast<Mode>(~static_cast<std::int32_t>(a)); }
constexpr Mode &operator|=(Mode &a, Mode b) { return a = a | b; }
constexpr Mode &operator&=(Mode &a, Mode b) { return a = a & b; }

// Origin of a seek.
enum SeekType : std::int32_t {
  BEGIN = 0,
  CURRENT = 1,
  END = 2,
};

// Offsets and positions in bytes.
using SeekOffset = std::int64_t;

// Bits of poll(2) that event objects report: POLLIN and POLLHUP.
enum EventMask : std::int32_t {
  E_NONE = 0,
  E_INPUT = 1,
  E_HANGUP = 16,
};

}  // namespace Qel::IO

#endif
