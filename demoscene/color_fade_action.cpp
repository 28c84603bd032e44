/*
 * Takes the current colour at each start and blends each channel towards the target by the value
 * the interpolation base passes.
 */
#include "demoscene/color_fade_action.h"

namespace Qel::DemoScene {

void ColorFadeAction::start(float start_beat, float length) {
  start_color = get_color();
  // Fading from transparent to opaque red (1, 0, 0, 1) first copies red's rgb into the start, so
  // only alpha rises.
  if (start_color.a == 0) {
    start_color.r = target_color.r;
    start_color.g = target_color.g;
    start_color.b = target_color.b;
  }
  if (target_color.a == 0) {
    target_color.r = start_color.r;
    target_color.g = start_color.g;
    target_color.b = start_color.b;
  }
  InterpolationAction::start(start_beat, length);
}

void ColorFadeAction::interpolate(float value, float) {
  // A value of 0 gives the start colour and 1 the target.
  const float keep = 1 - value;
  set_color(GL::Color(value * target_color.r + keep * start_color.r, value * target_color.g + keep * start_color.g,
                      value * target_color.b + keep * start_color.b, value * target_color.a + keep * start_color.a));
}

}  // namespace Qel::DemoScene
