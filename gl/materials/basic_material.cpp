/*
 * Keeps a phong-style material's colours and scalars, writing each into shdata as a
 * "basic_material.*" uniform when set, along with six texture pointers in slots indexed by
 * TextureSlot. fill_program_info turns which textures and non-zero values are present into
 * specialization flags for "phong.glsl", so a texture change shows only in the next program
 * variant. The Loader maps data file statements onto the setters.
 */
#include "gl/materials/basic_material.h"

namespace Qel::GL {

namespace {

// Only red, green and blue count: a colour of (0, 0, 0, 1) is unset whatever its alpha.
bool has_color(const Color &c) {
  // Inequality, so that NaN counts as set.
  return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f;
}

}  // namespace

// Same order as TextureSlot, so get_texture's index i names slot i; the trailing empty Tag ends
// the list for callers of get_texture_tags.
const Tag BasicMaterial::texture_tags[] = {"diffuse_map",  "specular_map", "shininess_map", "normal_map",
                                           "emission_map", "reflectivity_map", Tag()};

// Goes through the setters rather than member initializers so the uniforms exist in shdata from
// the start; black specular and emission with zero reflectivity select a variant with all three
// off.
BasicMaterial::BasicMaterial() {
  set_diffuse(Color(1.0f, 1.0f, 1.0f, 1.0f));
  set_specular(Color(0.0f, 0.0f, 0.0f, 1.0f));
  set_emission(Color(0.0f, 0.0f, 0.0f, 1.0f));
  set_shininess(50.0f);
  set_reflectivity(0.0f);
}

void BasicMaterial::fill_program_info(std::string &module_name, SpecializationValues &values) const {
  module_name = "phong.glsl";
  const bool use_specular = textures[SPECULAR] || has_color(specular);
  values["use_diffuse_map"] = textures[DIFFUSE] != nullptr;
  values["use_specular"] = use_specular;
  values["use_specular_map"] = textures[SPECULAR] != nullptr;
  // A shininess map only matters for specular light, so it is off when neither a specular map nor
  // a specular colour is set.
  values["use_shininess_map"] = use_specular && textures[SHININESS];
  values["use_normal_map"] = textures[NORMAL] != nullptr;
  values["use_emission"] = textures[EMISSION] || has_color(emission);
  values["use_emission_map"] = textures[EMISSION] != nullptr;
  // Example: reflectivity 0 with no map gives false; reflectivity 0.3, or any reflectivity map,
  // gives true.
  values["use_reflectivity"] = reflectivity != 0.0f || textures[REFLECTIVITY];
  values["use_reflectivity_map"] = textures[REFLECTIVITY] != nullptr;
}

const Texture *BasicMaterial::get_texture(Tag tag) const {
  // The zero tag ends the list and matches no slot.
  if (tag == Tag())
    return nullptr;
  for (unsigned i = 0; i < SLOT_COUNT; ++i)
    if (texture_tags[i] == tag)
      return textures[i];
  return nullptr;
}

void BasicMaterial::set_diffuse(const Color &color) {
  diffuse = color;
  shdata.uniform("basic_material.diffuse", color);
}

void BasicMaterial::set_specular(const Color &color) {
  specular = color;
  shdata.uniform("basic_material.specular", color);
}

void BasicMaterial::set_emission(const Color &color) {
  emission = color;
  shdata.uniform("basic_material.emission", color);
}

void BasicMaterial::set_shininess(float value) {
  shininess = value;
  shdata.uniform("basic_material.shininess", value);
}

void BasicMaterial::set_reflectivity(float value) {
  reflectivity = value;
  shdata.uniform("basic_material.reflectivity", value);
}

void BasicMaterial::set_diffuse_map(const Texture *texture) { textures[DIFFUSE] = texture; }
void BasicMaterial::set_specular_map(const Texture *texture) { textures[SPECULAR] = texture; }
void BasicMaterial::set_shininess_map(const Texture *texture) { textures[SHININESS] = texture; }
void BasicMaterial::set_normal_map(const Texture *texture) { textures[NORMAL] = texture; }
void BasicMaterial::set_emission_map(const Texture *texture) { textures[EMISSION] = texture; }
void BasicMaterial::set_reflectivity_map(const Texture *texture) { textures[REFLECTIVITY] = texture; }

BasicMaterial::Loader::Loader(BasicMaterial &material):
  DerivedObjectLoader(material)
{
  set_actions(shared_actions<Loader>());
}

BasicMaterial::Loader::Loader(BasicMaterial &material, DataFile::Collection &collection):
  DerivedObjectLoader(material, collection)
{
  set_actions(shared_actions<Loader>());
}

void BasicMaterial::Loader::init_actions() {
  PropertyLoader::init_actions();
  // Base actions come first; diffuse, specular and emission take a colour setter, a flag and a map
  // setter, shininess and reflectivity a value and a map setter, normal only a map.
  add_property("diffuse", &BasicMaterial::set_diffuse, true, &BasicMaterial::set_diffuse_map);
  add_property("specular", &BasicMaterial::set_specular, false, &BasicMaterial::set_specular_map);
  add_property("normal", &BasicMaterial::set_normal_map);
  add_property("emission", &BasicMaterial::set_emission, false, &BasicMaterial::set_emission_map);
  add_property("shininess", &BasicMaterial::set_shininess, &BasicMaterial::set_shininess_map);
  add_property("reflectivity", &BasicMaterial::set_reflectivity, &BasicMaterial::set_reflectivity_map);
}

}  // namespace Qel::GL
