#ifndef QEL_PRODUCTION_TWISTER_BARS_H
#define QEL_PRODUCTION_TWISTER_BARS_H

#include "demoscene/action.h"
#include "math/angle.h"
#include "math/vector.h"
#include "production/content_action.h"

#include <bitset>
#include <cstdint>

// Five horizontal bars of five rows each over the screen's left columns, swinging down in
// turn and then up and down while they roll, twist along their length and wobble
// sideways. A cell joins its bar once the bar has swung below the cell's own place and
// stays joined, also across later runs.
class TwisterBars : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  using Vector3 = Qel::LinAl::Vector<float, 3>;

  explicit TwisterBars(ScreenState *screen) : ContentAction(screen, ScreenState::LAYER_POSITIONS) {}

  void tick(float beat, float delta) override;
  void fill_positions(Vector3 *positions, std::size_t count) override;

  // Where the bars put the cell in that column and row.
  Vector3 bar_point(unsigned col, unsigned row) const;
  bool is_revealed(unsigned index) const { return revealed[index]; }

  std::int32_t last_column = 21;
  float entry_amplitude = 11.5f;
  float swing_amplitude = 10;
  // Angles in radians; none wraps.
  float swing_phase = 0;
  float swing_speed = 0.7853982f;
  float roll = 4.0840702f;
  Qel::Geometry::Angle<float> roll_speed;
  Qel::Geometry::Angle<float> twist_density;
  float bar_radius = 1;
  float wobble_phase = 0;
  float wobble_speed = -1.5707964f;
  float wobble_step = 0.62831855f;
  float wobble_amplitude = 0;

private:
  std::bitset<ScreenState::cell_count> revealed;
};

#endif
