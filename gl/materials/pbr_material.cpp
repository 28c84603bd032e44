/*
 * Holds a metal-roughness material's colour and scalar parameters as uniforms and its six texture
 * maps as pointers, and decides which shader features its variant turns on. Colour and scalar
 * setters write through to shdata at once; map setters only store a pointer, which
 * fill_program_info turns into use_*_map flags when a variant is next chosen. Lookup by tag runs
 * over texture_tags, whose first six entries follow the TextureSlot order and whose seventh names
 * the shared Fresnel lookup with its own sampler.
 */
#include "gl/materials/pbr_material.h"

#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

// Alpha is ignored: black with any alpha counts as no emission.
bool has_color(const Color &c) {
  // Inequality, so that NaN counts as set.
  return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f;
}

}  // namespace

// The first SLOT_COUNT entries must stay in TextureSlot order, since get_texture uses the same
// position to index textures; entry SLOT_COUNT is the lookup and the zero tag ends the list.
const Tag PbrMaterial::texture_tags[] = {"base_color_map", "normal_map",   "metalness_map",  "roughness_map",
                                         "occlusion_map",  "emission_map", "fresnel_lookup", Tag()};

// These setters overwrite the field initializers, e.g. base colour becomes 0.8 grey and roughness
// 0.5, and each also stores its uniform.
PbrMaterial::PbrMaterial() {
  fresnel_lookup = get_or_create_fresnel_lookup();
  fresnel_sampler = &Resources::get_global().get<Sampler>("_linear_clamp.samp");
  set_base_color(Color(0.8f, 0.8f, 0.8f, 1.0f));
  set_tint(Color(1.0f, 1.0f, 1.0f, 1.0f));
  set_metalness(0.0f);
  set_roughness(0.5f);
  set_emission(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

void PbrMaterial::fill_program_info(std::string &module_name, SpecializationValues &values) const {
  module_name = "pbr_material.glsl";
  values["use_base_color_map"] = textures[BASE_COLOR] != nullptr;
  values["use_normal_map"] = textures[NORMAL] != nullptr;
  values["use_metalness_map"] = textures[METALNESS] != nullptr;
  values["use_roughness_map"] = textures[ROUGHNESS] != nullptr;
  values["use_occlusion_map"] = textures[OCCLUSION] != nullptr;
  // Either source turns emission on: black emission with a map gives use_emission 1 and
  // use_emission_map 1, while (1, 0, 0) without a map gives 1 and 0.
  values["use_emission"] = textures[EMISSION] || has_color(emission);
  values["use_emission_map"] = textures[EMISSION] != nullptr;
}

const Texture *PbrMaterial::get_texture(Tag tag) const {
  // The zero tag ends the list and matches no slot.
  if (tag == Tag())
    return nullptr;
  // Slot i matches texture_tags[i]; an empty slot yields null, the same as an unknown tag.
  for (unsigned i = 0; i < SLOT_COUNT; ++i)
    if (texture_tags[i] == tag)
      return textures[i];
  if (tag == texture_tags[SLOT_COUNT])
    return fresnel_lookup;
  return nullptr;
}

const Sampler *PbrMaterial::get_sampler(Tag tag) const {
  // Every other tag, the zero tag and unknown ones included, gets the material's sampler, which is
  // null unless a sampler statement set it.
  return tag == texture_tags[SLOT_COUNT] ? fresnel_sampler : sampler;
}

void PbrMaterial::set_base_color(const Color &color) {
  base_color = color;
  shdata.uniform("pbr_material.base_color", color);
}

void PbrMaterial::set_tint(const Color &color) {
  tint = color;
  shdata.uniform("pbr_material.tint", color);
}

void PbrMaterial::set_emission(const Color &color) {
  emission = color;
  shdata.uniform("pbr_material.emission", color);
}

void PbrMaterial::set_metalness(float value) {
  metalness = value;
  shdata.uniform("pbr_material.metalness", value);
}

void PbrMaterial::set_roughness(float value) {
  roughness = value;
  shdata.uniform("pbr_material.roughness", value);
}

// Only the pointer changes, so a program obtained earlier keeps its old flags until
// create_compatible_shader is called again.
void PbrMaterial::set_base_color_map(const Texture *texture) { textures[BASE_COLOR] = texture; }
void PbrMaterial::set_normal_map(const Texture *texture) { textures[NORMAL] = texture; }
void PbrMaterial::set_metalness_map(const Texture *texture) { textures[METALNESS] = texture; }
void PbrMaterial::set_roughness_map(const Texture *texture) { textures[ROUGHNESS] = texture; }
void PbrMaterial::set_occlusion_map(const Texture *texture) { textures[OCCLUSION] = texture; }
void PbrMaterial::set_emission_map(const Texture *texture) { textures[EMISSION] = texture; }

PbrMaterial::Loader::Loader(PbrMaterial &material):
  DerivedObjectLoader(material)
{
  set_actions(shared_actions<Loader>());
}

PbrMaterial::Loader::Loader(PbrMaterial &material, DataFile::Collection &collection):
  DerivedObjectLoader(material, collection)
{
  set_actions(shared_actions<Loader>());
}

void PbrMaterial::Loader::init_actions() {
  PropertyLoader::init_actions();
  // Base colour takes three or four numbers, the _srgb forms and base_color_map; normal and
  // occlusion get only their _map statements.
  add_property("base_color", &PbrMaterial::set_base_color, true, &PbrMaterial::set_base_color_map);
  add_property("normal", &PbrMaterial::set_normal_map);
  add_property("metalness", &PbrMaterial::set_metalness, &PbrMaterial::set_metalness_map);
  add_property("roughness", &PbrMaterial::set_roughness, &PbrMaterial::set_roughness_map);
  add_property("occlusion", &PbrMaterial::set_occlusion_map);
  add_property("emission", &PbrMaterial::set_emission, false, &PbrMaterial::set_emission_map);
  // Tint has no map form, so only tint and tint_srgb with three or four numbers are registered.
  add_property("tint", &PbrMaterial::set_tint, true, nullptr);
}

}  // namespace Qel::GL
