#ifndef QEL_PRODUCTION_VORTEX_H
#define QEL_PRODUCTION_VORTEX_H

#include "demoscene/action.h"
#include "math/angle.h"
#include "math/vector.h"
#include "production/content_action.h"

// Pulls the cells of a band around a ring into a tunnel seen from inside: the screen's
// columns become its depth and its rows the angle around it. Cells outside the band keep
// their positions.
class Vortex : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  using Vector2 = Qel::LinAl::Vector<float, 2>;

  explicit Vortex(ScreenState *screen) : ContentAction(screen, ScreenState::LAYER_POSITIONS) {}

  void tick(float beat, float delta) override;
  // A cell whose perspective divisor is exactly 0 has no finite place in the tunnel and
  // keeps its position.
  void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) override;

  float radius = 12;
  float gather_band = 0;
  Vector2 center{20.0f, 12.5f};
  // Radians; neither wraps.
  float rotation = 0;
  Qel::Geometry::Angle<float> speed;
  float twist = 6.2831855f;
  float depth = 0;
  float travel = 0;
  float travel_speed = 0;
  Vector2 curve;
};

#endif
