/*
 * Loaders for lights: Light::Loader reads the colour, each kind's loader adds its own statements
 * on top of it, and GenericLoader picks the kind by name from a fixed registry.
 */
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/point_light.h"

namespace Qel::GL {

Light::Loader::Loader(Light &light) : ObjectLoader<Light>(light) { set_actions(shared_actions<Loader>()); }

void Light::Loader::init_actions() {
  add_keyword("color", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::color));
}

// Alpha is always 1, as the statement gives three values.
void Light::Loader::color(float r, float g, float b) { obj.set_color(Color(r, g, b, 1)); }

DirectionalLight::Loader::Loader(DirectionalLight &light) : DerivedObjectLoader(light) {
  set_actions(shared_actions<Loader>());
}

void DirectionalLight::Loader::init_actions() {
  // Base actions first, so "color" also works inside a directional light.
  Light::Loader::init_actions();
  add_keyword("direction", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::direction));
}

void DirectionalLight::Loader::direction(float x, float y, float z) {
  // A zero direction makes set_direction throw std::invalid_argument, which propagates out of the
  // loader.
  obj.set_direction(Vector3(x, y, z));
}

PointLight::Loader::Loader(PointLight &light) : DerivedObjectLoader(light) {
  set_actions(shared_actions<Loader>());
}

void PointLight::Loader::init_actions() {
  // Base actions first, so "color" also works inside a point light.
  Light::Loader::init_actions();
  add_keyword("attenuation", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::attenuation));
  add_keyword("position", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::position));
}

void PointLight::Loader::attenuation(float constant, float linear, float quadratic) {
  obj.set_attenuation(constant, linear, quadratic);
}

void PointLight::Loader::position(float x, float y, float z) {
  obj.set_position(Vector3(x, y, z));
}

Light::GenericLoader::GenericLoader(DataFile::Collection *collection) : DynamicObjectLoader(collection) {}

Light::GenericLoader::GenericLoader(DataFile::Collection &collection) : DynamicObjectLoader(&collection) {}

const Light::GenericLoader::TypeRegistry &Light::GenericLoader::get_type_registry() const {
  struct Kinds : TypeRegistry {
    Kinds() {
      register_type<DirectionalLight>("directional");
      register_type<PointLight>("point");
    }
  };
  // Built on first use and shared by every GenericLoader; the names registered here are the values
  // the "type" statement accepts.
  static const Kinds registry;
  return registry;
}

}  // namespace Qel::GL
