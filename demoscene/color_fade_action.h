#ifndef QEL_DEMOSCENE_COLOR_FADE_ACTION_H
#define QEL_DEMOSCENE_COLOR_FADE_ACTION_H

#include "demoscene/interpolation_action.h"
#include "gl/core/color.h"

namespace Qel::DemoScene {

// Fades whatever a derived class exposes through get_color and set_color from the colour it
// has at each start to a target, along a smoothstep. A fade from or to full transparency
// keeps the opaque end's hue and changes only alpha.
class ColorFadeAction : public InterpolationAction {
public:
  explicit ColorFadeAction(const GL::Color &target) : InterpolationAction(SMOOTH), target_color(target) {}

  void start(float start_beat, float length) override;
  void interpolate(float value, float delta) override;
  virtual const GL::Color &get_color() const = 0;
  virtual void set_color(const GL::Color &color) = 0;

protected:
  GL::Color start_color{1, 1, 1, 1};
  GL::Color target_color;
};

}  // namespace Qel::DemoScene

#endif
