#include "production/vortex.h"

#include <array>
#include <cmath>

namespace {

// What depends on a cell's place alone, worked out once: u = col ÷ 40 per column, and per
// row the row's share of a turn in single precision times 2π in double.
struct CellTables {
  std::array<float, ScreenState::columns> u;
  std::array<float, ScreenState::rows> a;

  CellTables() {
    for (unsigned col = 0; col < ScreenState::columns; ++col)
      u[col] = static_cast<float>(col) / 40;
    for (unsigned row = 0; row < ScreenState::rows; ++row)
      a[row] = static_cast<float>(static_cast<double>(static_cast<float>(row) / 25) * 6.283185307179586);
  }
};

const CellTables tables;

}  // namespace

void Vortex::tick(float, float delta) {
  rotation = speed.radians() * delta + rotation;
  travel = delta * travel_speed + travel;
  if (travel > 1)
    travel -= 1;
}

void Vortex::fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned col = static_cast<unsigned>(i % ScreenState::columns);
    const unsigned row = static_cast<unsigned>(i / ScreenState::columns);
    const float x = static_cast<float>(col) + 0.5f;
    const float y = 24.5f - static_cast<float>(row);
    const float ox = x - center.x;
    const float oy = y - center.y;
    const float e = std::abs(std::sqrt(ox * ox + oy * oy) - radius);
    if (e > gather_band)
      continue;
    const float u = tables.u[col];
    const float theta = twist * u + (tables.a[row] + rotation);
    float w = u - travel;
    if (w < 0)
      w += 1;
    const float divisor = (w - 0.1f) * depth + 1;
    if (divisor == 0)
      continue;
    const float ww = w * w;
    // Both at once: the same values as sinf and cosf, for about the price of one.
    float sin_theta;
    float cos_theta;
    ::sincosf(theta, &sin_theta, &cos_theta);
    const float px = (cos_theta * radius + curve.x * ww) / divisor + center.x;
    const float py = (sin_theta * radius + curve.y * ww) / divisor + center.y;
    float k = (gather_band - e) * 0.5f;
    if (k > 1)
      k = 1;
    const float keep = 1 - k;
    positions[i] = Qel::LinAl::Vector<float, 3>(x * keep + px * k, y * keep + py * k, 0 * keep + (1 - w) * k);
  }
}
