#ifndef QEL_PRODUCTION_LIGHT_COLOR_H
#define QEL_PRODUCTION_LIGHT_COLOR_H

#include "demoscene/action.h"
#include "demoscene/color_fade_action.h"

#include <string>

namespace Qel::GL {
class Light;
}

// The timeline's "light_color": fades a light from its colour at the start to an opaque
// colour along a smoothstep. Every update sets the colour, so the light counts as changed.
class LightColor : public Qel::DemoScene::ColorFadeAction {
public:
  class Loader;

  LightColor() : ColorFadeAction(Qel::GL::Color(1, 1, 1, 1)) {}

  // std::logic_error "no light".
  void validate() const override;
  const Qel::GL::Color &get_color() const override;
  void set_color(const Qel::GL::Color &color) override;

  Qel::GL::Light *light = nullptr;
};

// "color" R G B (alpha 1) and "light" naming the demo's GL::Light thing.
class LightColor::Loader : public Qel::DataFile::DerivedObjectLoader<LightColor, Qel::DemoScene::Action::Loader> {
public:
  Loader(LightColor &action, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;

private:
  void set_color(float red, float green, float blue) { obj.target_color = Qel::GL::Color(red, green, blue, 1); }
  void set_light(const std::string &name);
};

#endif
