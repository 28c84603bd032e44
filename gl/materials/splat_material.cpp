#include "gl/materials/splat_material.h"

#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/pbr_material.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

bool has_color(const Color &c) {
  // Inequality, so that NaN counts as set.
  return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f;
}

}  // namespace

const Tag SplatMaterial::texture_tags[] = {"base_color_array", "normal_array",   "metalness_array", "roughness_array",
                                           "occlusion_array",  "emission_array", "fresnel_lookup",  Tag()};

SplatMaterial::SplatMaterial() {
  fresnel_lookup = PbrMaterial::get_or_create_fresnel_lookup();
  fresnel_sampler = &Resources::get_global().get<Sampler>("_linear_clamp.samp");
}

SplatMaterial::~SplatMaterial() = default;

void SplatMaterial::fill_program_info(std::string &module_name, SpecializationValues &values) const {
  module_name = "splat.glsl";
  values["use_base_color_map"] = arrays[BASE_COLOR].format != 0;
  values["use_normal_map"] = arrays[NORMAL].format != 0;
  values["use_metalness_map"] = arrays[METALNESS].format != 0;
  values["use_roughness_map"] = arrays[ROUGHNESS].format != 0;
  values["use_occlusion_map"] = arrays[OCCLUSION].format != 0;
  bool emission = arrays[EMISSION].format != 0;
  for (const SubMaterial &sub : sub_materials)
    emission = emission || has_color(sub.emission);
  values["use_emission"] = emission;
  values["use_emission_map"] = arrays[EMISSION].format != 0;
}

const Texture *SplatMaterial::get_texture(Tag tag) const {
  // The zero tag ends the list and matches no array.
  if (tag == Tag())
    return nullptr;
  for (unsigned i = 0; i < PROPERTY_COUNT; ++i)
    if (texture_tags[i] == tag)
      return arrays[i].texture.get();
  if (tag == texture_tags[PROPERTY_COUNT])
    return fresnel_lookup;
  return nullptr;
}

const Sampler *SplatMaterial::get_sampler(Tag tag) const {
  return tag == texture_tags[PROPERTY_COUNT] ? fresnel_sampler : sampler;
}

}  // namespace Qel::GL
