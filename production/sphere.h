#ifndef QEL_PRODUCTION_SPHERE_H
#define QEL_PRODUCTION_SPHERE_H

#include "demoscene/action.h"
#include "math/vector.h"
#include "production/content_action.h"

#include <string>

// Bends the screen into a ball: the square of half-size 1.5 × radius about the centre is
// drawn onto the disc of radius + pulse, cells beyond its sides folded back behind it.
// The surface scrolls by rotation (wrapping at the screen's edges), the centre moves by
// velocity, and a ball smaller than 12 cells bounces off the edges.
class Sphere : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  class Pulse;

  using Vector2 = Qel::LinAl::Vector<float, 2>;

  explicit Sphere(ScreenState *screen) : ContentAction(screen, ScreenState::LAYER_POSITIONS) {}

  void tick(float beat, float delta) override;
  // Every cell. A ball of radius 0 or less has no size: every cell sits at the centre
  // with z 0. A cell at the centre itself has no direction and stays there.
  void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) override;

  float radius = 35;
  float pulse = 0;
  Vector2 rotate_speed;
  Vector2 rotation;
  Vector2 center{20.0f, 12.5f};
  Vector2 velocity;
};

// The timeline's "sphere_pulse": on every whole beat adds magnitude to the sphere's pulse,
// which shrinks by the factor decay per beat while the action runs.
class Sphere::Pulse : public Qel::DemoScene::Action {
public:
  class Loader;

  // std::logic_error "no target".
  void validate() const override;
  void beat(int whole_beat) override;
  void tick(float beat, float delta) override;

  Sphere *target = nullptr;
  float magnitude = 1.0f;
  float decay = 0.1f;
};

// "decay", "magnitude", and "target" naming the demo's Sphere thing.
class Sphere::Pulse::Loader : public Qel::DataFile::DerivedObjectLoader<Pulse, Qel::DemoScene::Action::Loader> {
public:
  Loader(Pulse &pulse, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;

private:
  void set_decay(float decay);
  void set_magnitude(float magnitude);
  void set_target(const std::string &name);
};

#endif
