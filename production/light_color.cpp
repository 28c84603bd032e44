/*
 * Lets ColorFadeAction fade a GL light. get_color and set_color forward to the light, which
 * validate requires to be set; the loader looks the light up by name in the demo.
 */
#include "production/light_color.h"

#include "demoscene/demo.h"
#include "gl/materials/light.h"

#include <stdexcept>

void LightColor::validate() const {
  if (!light)
    throw std::logic_error("no light");
}

const Qel::GL::Color &LightColor::get_color() const {
  return light->get_color();
}

void LightColor::set_color(const Qel::GL::Color &color) {
  light->set_color(color);
}

LightColor::Loader::Loader(LightColor &action, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(action, demo) {
  set_actions(shared_actions<Loader>());
}

void LightColor::Loader::init_actions() {
  add_keyword("color", new Qel::DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::set_color));
  add_keyword("light", new Qel::DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::set_light));
}

void LightColor::Loader::set_light(const std::string &name) {
  obj.light = demo.get_thing<Qel::GL::Light>(name);
}
