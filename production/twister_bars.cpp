/*
 * Computes where the twister bars put each cell and records which cells have joined them. tick
 * advances the swing, roll and wobble phases by delta. It then sets the revealed bit of each cell,
 * up to last_column, whose bar has started and swung below the cell's home row. fill_positions
 * writes bar_point only for revealed cells, and nothing here clears a bit.
 */
#include "production/twister_bars.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;

// A share of a turn in single precision, made an angle in double.
float turns(float share) { return static_cast<float>(static_cast<double>(share) * two_pi); }

}  // namespace

TwisterBars::Vector3 TwisterBars::bar_point(unsigned col, unsigned row) const {
  // Rows 0 to 4 form bar 0, and so on; around places the row on its bar's circle, a fifth of a
  // turn apart.
  const unsigned bar = row / 5;
  const unsigned around = row % 5;
  // Each bar trails the one above by a tenth of a turn.
  const float e = swing_phase - turns(static_cast<float>(bar) / 10);
  // f ramps from 0 to 1 as e goes from 0.75 to 1 turn, moving the amplitude from entry_amplitude
  // to swing_amplitude. At 0.875 turns, f is 0.5, giving 10.75 with the defaults.
  float f = (static_cast<float>(static_cast<double>(e) / two_pi) - 0.75f) * 4;
  float h;
  if (f < 0) {
    f = 0;
    h = 1;
  } else if (f > 1) {
    f = 1;
    h = 0;
  } else {
    h = 1 - f;
  }
  const float theta = turns(static_cast<float>(around) / 5) + roll + twist_density.radians() * static_cast<float>(col);
  const float phi = wobble_step * static_cast<float>(bar) + wobble_phase;
  const float x = (static_cast<float>(col) + 0.5f) + wobble_amplitude * std::sin(phi);
  const float y = ((f * swing_amplitude + h * entry_amplitude) * std::cos(e) + 12.5f) + bar_radius * std::sin(theta);
  // Bars stack in depth, bar 0 at 3 and bar 4 at 2.2, each ±0.1 around its circle.
  const float z = 0.1f * std::cos(theta) + (3 - static_cast<float>(bar) / 5);
  return Vector3(x, y, z);
}

void TwisterBars::tick(float, float delta) {
  swing_phase = swing_speed * delta + swing_phase;
  roll = roll_speed.radians() * delta + roll;
  wobble_phase = delta * wobble_speed + wobble_phase;
  const float swing_turns = static_cast<float>(static_cast<double>(swing_phase) / two_pi);
  for (unsigned i = 0; i < ScreenState::cell_count; ++i) {
    const unsigned col = i % ScreenState::columns;
    const unsigned row = i / ScreenState::columns;
    if (static_cast<std::int32_t>(col) > last_column)
      continue;
    // The bar has not started yet.
    if (swing_turns < static_cast<float>(row / 5) / 10)
      continue;
    // The cell joins when its home y, 24.5 − row, lies above the bar's y.
    if (24.5f - static_cast<float>(row) > bar_point(col, row).y)
      revealed.set(i);
  }
}

void TwisterBars::fill_positions(Vector3 *positions, std::size_t count) {
  // The bound stops the bitset from being read past its 1000 bits.
  const std::size_t n = std::min<std::size_t>(count, ScreenState::cell_count);
  for (std::size_t i = 0; i < n; ++i)
    if (revealed[i])
      positions[i] = bar_point(static_cast<unsigned>(i % ScreenState::columns),
                               static_cast<unsigned>(i / ScreenState::columns));
}
