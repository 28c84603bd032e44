/*
 * Converts arrays of typed values between data types, one component at a time. Each component
 * passes through a Scalar that holds either a double or a 64-bit integer. convert_elements works
 * out the component count and per-component size of each side from the type code. It then reads
 * each shared component with read and writes it with write into a zero-filled output.
 */
#include "gl/materials/value_conversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Qel::GL {

namespace {

// The count comes from two 2-bit fields, each stored minus one. Fields of 1 and 3 give (1 + 1) ×
// (3 + 1) = 8 components.
unsigned components(DataType type) { return (((type >> 12) & 3) + 1) * (((type >> 14) & 3) + 1); }

bool is_float(DataType type) { return type & 0x200; }
bool is_signed(DataType type) { return type & 0x100; }

// One component, kept as the widest value of its kind.
struct Scalar {
  bool floating = false;
  double f = 0;
  std::int64_t i = 0;
};

template<typename T>
T load(const unsigned char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Scalar read(DataType type, unsigned size, const unsigned char *p) {
  Scalar s;
  if (is_boolean(type)) {
    // Any nonzero byte makes the value true, whatever the size.
    for (unsigned k = 0; k < size; ++k)
      s.i |= p[k] != 0;
  } else if (is_float(type)) {
    s.floating = true;
    // Float sizes other than 8 or 4 read as 0.
    s.f = size == 8 ? load<double>(p) : size == 4 ? load<float>(p) : 0.0;
  } else if (is_signed(type)) {
    // Sizes outside 1, 2 and 4 read as 0. Smaller signed values are sign-extended into the 64-bit
    // field.
    s.i = size == 4 ? load<std::int32_t>(p) : size == 2 ? load<std::int16_t>(p) : size == 1 ? load<std::int8_t>(p) : 0;
  } else {
    s.i = size == 4 ? load<std::uint32_t>(p) : size == 2 ? load<std::uint16_t>(p) : size == 1 ? load<std::uint8_t>(p) : 0;
  }
  return s;
}

// Out-of-range floats saturate, rather than being undefined as a plain cast would be.
std::int64_t to_integer(double f, double low, double high) {
  if (std::isnan(f))
    return 0;
  // The value is clamped, then cast. With signed bounds, 5e9 becomes INT32_MAX; with bounds 0 and
  // UINT32_MAX, -3.7 becomes 0.
  return static_cast<std::int64_t>(std::fmin(std::fmax(f, low), high));
}

template<typename T>
void put(unsigned char *p, T v) { std::memcpy(p, &v, sizeof v); }

void write(DataType type, unsigned size, const Scalar &s, unsigned char *p) {
  if (is_boolean(type))
    put<std::uint32_t>(p, s.floating ? s.f != 0 : s.i != 0);
  else if (is_float(type)) {
    const double v = s.floating ? s.f : static_cast<double>(s.i);
    if (size == 8)
      put(p, v);
    else if (size == 4)
      put(p, static_cast<float>(v));
  } else if (is_signed(type))
    put(p, static_cast<std::int32_t>(s.floating ? to_integer(s.f, INT32_MIN, INT32_MAX) : s.i));
  else
    put(p, static_cast<std::uint32_t>(s.floating ? to_integer(s.f, 0, UINT32_MAX) : s.i));
}

}  // namespace

void convert_elements(DataType from, const void *values, DataType to, unsigned count, std::vector<unsigned char> &out) {
  const unsigned from_components = components(from);
  // The low byte of the code is the total size in bytes. A 12-byte, 3-component type gives 4 bytes
  // per component.
  const unsigned from_size = (from & 0xFF) / from_components;
  const unsigned to_components = components(to);
  // A boolean takes 4 bytes per component in a block, whatever its code says.
  const unsigned to_size = is_boolean(to) ? 4 : (to & 0xFF) / to_components;
  const unsigned shared = from_components < to_components ? from_components : to_components;
  // The output is zero-filled, so target components the source lacks stay 0.
  out.assign(std::size_t(count) * to_components * to_size, 0);
  const auto *source = static_cast<const unsigned char *>(values);
  unsigned char *target = out.data();
  for (unsigned e = 0; e < count; ++e) {
    for (unsigned c = 0; c < shared; ++c)
      write(to, to_size, read(from, from_size, source + c * from_size), target + c * to_size);
    // Both pointers advance by full element widths, so source components beyond the target's are
    // skipped.
    source += from_components * from_size;
    target += to_components * to_size;
  }
}

}  // namespace Qel::GL
