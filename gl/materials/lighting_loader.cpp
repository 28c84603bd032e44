/*
 * Reads a lighting's statements: colours and fog values go straight to the setters, and lights are
 * either looked up in the collection by name or defined inline, stored in the collection and
 * attached from there.
 */
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/materials/light.h"
#include "gl/materials/lighting.h"
#include "strings/format.h"

namespace Qel::GL {

Lighting::Loader::Loader(Lighting &lighting, DataFile::Collection *collection)
    : CollectionObjectLoader<Lighting>(lighting, collection) {
  set_actions(shared_actions<Loader>());
}

Lighting::Loader::Loader(Lighting &lighting, DataFile::Collection &collection) : Loader(lighting, &collection) {}

void Lighting::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("ambient", new LoaderFuncN<L, float, float, float>(&L::ambient));
  add_keyword("fog_color", new LoaderFuncN<L, float, float, float>(&L::fog_color));
  add_keyword("fog_density", new LoaderFunc1<L, float>(&L::fog_density));
  add_keyword("fog_half_distance", new LoaderFunc1<L, float>(&L::fog_half_distance));
  // Both "light" forms share the keyword and are told apart by their arguments: a name, or none
  // with a block.
  add_keyword("light", new LoaderFunc1<L, const std::string &>(&L::light));
  add_keyword("light", new LoaderFunc0<L>(&L::light_inline));
}

void Lighting::Loader::ambient(float r, float g, float b) { obj.set_ambient(Color(r, g, b, 1)); }

void Lighting::Loader::fog_color(float r, float g, float b) { obj.set_fog_color(Color(r, g, b, 1)); }

void Lighting::Loader::fog_density(float density) { obj.set_fog_density(density); }

void Lighting::Loader::fog_half_distance(float distance) { obj.set_fog_half_distance(distance); }

// The lighting keeps only a pointer, so the collection must keep the light alive.
void Lighting::Loader::light(const std::string &name) { obj.attach(get_collection().get<Light>(name)); }

void Lighting::Loader::light_inline() {
  DataFile::Collection &collection = get_collection();
  Light::GenericLoader loader(collection);
  load_sub(loader);
  // The index is the count of lights attached so far, named ones included: in "scene.lighting"
  // after two lights the new one becomes "scene.lighting/2.light".
  const std::string name = format("%s/%d.light", FS::get_file_name(get_source()), obj.lights.size());
  loader.store_object(collection, name);
  // Fetched back by the name it was stored under, so the lighting points at the collection's
  // entry.
  obj.attach(collection.get<Light>(name));
}

}  // namespace Qel::GL
