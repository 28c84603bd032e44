/*
 * Encodes signed varints as the fewest 7-bit groups, most significant first, and doubles as their
 * eight bytes, most significant first.
 */
#include "tests/datafile/binary_helpers.h"

#include <cstring>

namespace QelTest {

BinaryWriter &BinaryWriter::varint(long value) {
  int groups = 1;
  // n groups hold -2^(7n-1) .. 2^(7n-1)-1.
  while (groups < 9 && (value < -(1L << (7 * groups - 1)) || value >= (1L << (7 * groups - 1))))
    ++groups;
  const auto bits = static_cast<unsigned long>(value);
  for (int g = groups - 1; g >= 0; --g) {
    // E.g. 640 is outside -64..63, so it takes two groups: (640 >> 7) & 0x7F = 5 with 0x80 set
    // gives 0x85, then 640 & 0x7F gives 0x00.
    int part = static_cast<int>((g * 7 < 64 ? bits >> (g * 7) : 0) & 0x7F);
    bytes += static_cast<char>(part | (g ? 0x80 : 0));
  }
  return *this;
}

BinaryWriter &BinaryWriter::f64(double value) {
  unsigned long bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes += static_cast<char>((bits >> shift) & 0xFF);
  return *this;
}

}  // namespace QelTest
