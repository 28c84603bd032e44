/*
 * Computes the ball's cell positions and the pulse that swells it. Sphere::tick advances the
 * rotation and the centre by delta, wrapping the rotation to the screen's 40 × 25 period and
 * bouncing a small ball off the edges. fill_positions maps each cell's wrapped offset from the
 * centre onto the disc and puts it in front or behind. Pulse adds to pulse on whole beats and
 * decays it each tick, and fill_positions adds pulse to the rim radius.
 */
#include "production/sphere.h"

#include "datafile/loader_actions.h"
#include "demoscene/demo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// One correction only, as a tick moves the value by a bounded step.
float wrap_once(float value, float half, float period) {
  // With half 20 and period 40, 23 becomes −17 and −21 becomes 19, but 65 becomes 25 and stays
  // outside.
  if (value > half)
    return value - period;
  if (value < -half)
    return value + period;
  return value;
}

// Mirrors the coordinate back inside [low, high] when it left on the side it moves to.
void bounce(float &position, float &velocity, float low, float high) {
  // Only the side the coordinate moves toward is checked. For example, low 3, position 2.5 and
  // velocity −1 give position 3.5 and velocity 1.
  if (velocity < 0 && position < low) {
    velocity = -velocity;
    position = 2 * low - position;
  }
  if (velocity > 0 && position > high) {
    velocity = -velocity;
    position = 2 * high - position;
  }
}

}  // namespace

void Sphere::tick(float, float delta) {
  rotation.x = wrap_once(rotation.x + rotate_speed.x * delta, 20, 40);
  rotation.y = wrap_once(rotation.y + rotate_speed.y * delta, 12.5f, 25);
  center.x += velocity.x * delta;
  center.y += velocity.y * delta;
  // A ball of radius 12 or more moves without bouncing, and its centre is never wrapped.
  if (radius < 12) {
    // Keeps the ball's edge within the cell centres 0.5 to 39.5; radius 5 turns at 5.5 and 34.5.
    bounce(center.x, velocity.x, 0.5f + radius, 39.5f - radius);
    bounce(center.y, velocity.y, 0.5f + radius, 24.5f - radius);
  }
}

void Sphere::fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) {
  // Written as a negated test so that a NaN radius also takes this branch.
  if (!(radius > 0)) {
    for (std::size_t i = 0; i < count; ++i)
      positions[i] = Qel::LinAl::Vector<float, 3>(center.x, center.y, 0.0f);
    return;
  }
  // With the default radius 35, reach is 52.5 and flat is 23, more than any wrapped offset (at
  // most 20). g is then 0, w equals d, and every cell keeps its offset at z 1, lying flat.
  const float reach = 1.5f * radius;
  const float flat = std::max(radius - 12, 0.0f);
  const float rim = radius + pulse;
  for (std::size_t i = 0; i < count; ++i) {
    const float col = static_cast<float>(i % ScreenState::columns);
    const float row = static_cast<float>(i / ScreenState::columns);
    float dx = wrap_once((col + 0.5f) + rotation.x - center.x, 20, 40);
    const float dy = wrap_once((24.5f - row) + rotation.y - center.y, 12.5f, 25);
    const bool folded = std::abs(dx) > reach;
    if (folded)
      dx = dx > 0 ? 2 * reach - dx : -2 * reach - dx;
    // g ramps the larger offset from flat to reach. For radius 4 and pulse 0 (reach 6, flat 0), a
    // cell at dx 3, dy 0 gets g 0.5, w 2.5 and z 0.5.
    const float g = std::max((std::max(std::abs(dx), std::abs(dy)) - flat) / (reach - flat), 0.0f);
    const float f = 1 - g;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float w = (rim * g + flat * f) * g + d * f;
    const float z = folded ? g - 1 : f;
    if (d == 0)
      positions[i] = Qel::LinAl::Vector<float, 3>(center.x, center.y, z);
    else
      positions[i] = Qel::LinAl::Vector<float, 3>(dx / d * w + center.x, dy / d * w + center.y, z);
  }
}

void Sphere::Pulse::validate() const {
  if (!target)
    throw std::logic_error("no target");
}

void Sphere::Pulse::beat(int) { target->pulse += magnitude; }

void Sphere::Pulse::tick(float, float delta) { target->pulse = std::pow(decay, delta) * target->pulse; }

Sphere::Pulse::Loader::Loader(Pulse &pulse, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(pulse, demo) {
  set_actions(shared_actions<Loader>());
}

void Sphere::Pulse::Loader::init_actions() {
  using namespace Qel::DataFile;
  add_keyword("decay", new LoaderFunc1<Loader, float>(&Loader::set_decay));
  add_keyword("magnitude", new LoaderFunc1<Loader, float>(&Loader::set_magnitude));
  add_keyword("target", new LoaderFunc1<Loader, const std::string &>(&Loader::set_target));
}

void Sphere::Pulse::Loader::set_decay(float decay) { obj.decay = decay; }

void Sphere::Pulse::Loader::set_magnitude(float magnitude) { obj.magnitude = magnitude; }

void Sphere::Pulse::Loader::set_target(const std::string &name) { obj.target = demo.get_thing<Sphere>(name); }
