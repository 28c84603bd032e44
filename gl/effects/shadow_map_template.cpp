/*
 * Turns a loaded shadow-map template into a ShadowMap and reads its data-file block. create
 * resolves the content and caster slots in the renderable map and builds the map with the
 * template's lighting. It then applies target, bias and darkness before any light and adds the
 * lights in the order they were loaded. The loader fills the template field by field; each "light"
 * statement loads a sub-block into a ShadowedLight entry through that entry's own loader and
 * checks it before appending.
 */
#include "gl/effects/shadow_map.h"

#include "core/maputils.h"
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "strings/format.h"

#include <memory>
#include <stdexcept>

namespace Qel::GL {

ShadowMap *ShadowMap::Template::create(const std::map<std::string, Renderable *> &renderables) const {
  Renderable *content_renderable = get_item(renderables, content);
  if (!content_renderable || !lighting)
    throw invalid_operation("ShadowMap::Template::create");
  // Held by unique_ptr, so a throw from a setter, add_light or apply_methods frees the map.
  auto shadow_map = std::make_unique<ShadowMap>(width, height, *content_renderable, *lighting);
  shadow_map->set_target(target, radius);
  shadow_map->set_depth_bias(depth_bias);
  shadow_map->set_darkness(darkness);
  for (const ShadowedLight &entry : lights) {
    Renderable *caster = get_item(renderables, entry.shadow_caster);
    if (!entry.light || !caster)
      throw invalid_operation("ShadowMap::Template::create");
    // Directional is tried first; a light of any other class is refused.
    if (auto directional = dynamic_cast<const DirectionalLight *>(entry.light))
      shadow_map->add_light(*directional, entry.size, *caster);
    else if (auto point = dynamic_cast<const PointLight *>(entry.light))
      shadow_map->add_light(*point, entry.size, *caster);
    else
      throw invalid_operation("ShadowMap::Template::create");
  }
  apply_methods(*shadow_map);
  return shadow_map.release();
}

ShadowMap::Template::Loader::Loader(ShadowMap::Template &shadow_template, DataFile::Collection &collection)
    : DerivedObjectLoader(shadow_template, collection) {
  set_actions(shared_actions<Loader>());
}

void ShadowMap::Template::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  // Adds the statements every effect takes before this effect's own.
  Effect::Template::Loader::init_actions();
  add_keyword("darkness", new LoadValue1<Template, float>(&Template::darkness));
  add_keyword("depth_bias", new LoadValue1<Template, float>(&Template::depth_bias));
  add_keyword("light", new LoaderFunc1<L, const std::string &>(&L::light));
  add_keyword("lighting", new LoaderFunc1<L, const std::string &>(&L::lighting));
  add_keyword("radius", new LoadValue1<Template, float>(&Template::radius));
  // "size" takes one value for a square atlas or two for width and height.
  add_keyword("size", new LoaderFunc1<L, unsigned>(&L::size));
  add_keyword("size", new LoaderFuncN<L, unsigned, unsigned>(&L::size2));
  add_keyword("target", new LoaderFuncN<L, float, float, float>(&L::target));
}

void ShadowMap::Template::Loader::light(const std::string &name) {
  ShadowedLight entry;
  // The light is resolved when the statement is read, before its sub-block.
  entry.light = &get_collection().get<Light>(name);
  ShadowedLight::Loader loader(entry);
  // Reads the block's "size" and "shadow_caster" into entry.
  load_sub(loader);
  // A square of no size would leave the light unshadowed without a word.
  if (entry.size == 0)
    throw std::logic_error(format("shadowed light \"%s\" without size", name));
  obj.lights.push_back(std::move(entry));
}

void ShadowMap::Template::Loader::lighting(const std::string &name) {
  obj.lighting = &get_collection().get<Lighting>(name);
}

void ShadowMap::Template::Loader::size(unsigned s) {
  obj.width = s;
  obj.height = s;
}

void ShadowMap::Template::Loader::size2(unsigned w, unsigned h) {
  obj.width = w;
  obj.height = h;
}

void ShadowMap::Template::Loader::target(float x, float y, float z) { obj.target = Vector3(x, y, z); }

ShadowMap::Template::ShadowedLight::Loader::Loader(ShadowMap::Template::ShadowedLight &light) : ObjectLoader(light) {
  set_actions(shared_actions<Loader>());
}

void ShadowMap::Template::ShadowedLight::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("size", new LoadValue1<ShadowedLight, unsigned>(&ShadowedLight::size));
  add_keyword("shadow_caster", new LoadValue1<ShadowedLight, std::string>(&ShadowedLight::shadow_caster));
}

}  // namespace Qel::GL
