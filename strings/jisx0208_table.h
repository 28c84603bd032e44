#ifndef QEL_STRINGS_JISX0208_TABLE_H
#define QEL_STRINGS_JISX0208_TABLE_H

#include <cstdint>

namespace Qel::StringCodec {

// A JIS X 0208 character: its code point and its row (high byte) and cell (low byte).
struct JisX0208Pair {
  std::uint16_t code_point;
  std::uint16_t row_cell;
};

constexpr int jisx0208_count = 6879;

// Code points by row and cell (both counted from 1, stored from 0); 0 where undefined.
extern const std::uint16_t jisx0208_to_unicode[94][94];
// The same mapping sorted by code point.
extern const JisX0208Pair jisx0208_from_unicode[jisx0208_count];

}  // namespace Qel::StringCodec

#endif
