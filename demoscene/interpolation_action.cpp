#include "demoscene/interpolation_action.h"

namespace Qel::DemoScene {

namespace {

float smoothstep(float r) { return r * ((3 - 2 * r) * r); }

}  // namespace

void InterpolationAction::start(float start_beat, float length) {
  this->start_beat = start_beat;
  this->length = length;
  interpolate(0, 0);
}

void InterpolationAction::tick(float beat, float delta) {
  // An instant has no progress to divide out: it is simply done.
  if (length == 0) {
    interpolate(1, 1);
    return;
  }
  // The sequencer keeps the beat inside the interval, so no clamping.
  const float r = (beat - start_beat) / length;
  const float d = delta / length;
  if (mode != SMOOTH) {
    interpolate(r, d);
    return;
  }
  const float s1 = smoothstep(r);
  const float p = r - d;
  const float s0 = (3 - 2 * p) * p * p;
  interpolate(s1, s1 - s0);
}

void InterpolationAction::end(float) { interpolate(1, 0); }

void InterpolationAction::interpolate(float, float) {}

}  // namespace Qel::DemoScene
