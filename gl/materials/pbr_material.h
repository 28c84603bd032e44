#ifndef QEL_GL_MATERIALS_PBR_MATERIAL_H
#define QEL_GL_MATERIALS_PBR_MATERIAL_H

#include "gl/materials/material.h"

namespace Qel::GL {

class Texture2D;

// The physically based metal-roughness surface: base colour, tint, metalness, roughness,
// occlusion, emission and normals, lit with the Cook-Torrance model. Its environment term
// reads the shared Fresnel lookup, rendered once per global resource collection.
class PbrMaterial: public Material {
public:
  class Loader;

  // Needs the global resources and, the first time, a current device for the lookup.
  PbrMaterial();

  // The lookup "_pbr_fresnel_lookup.tex" of the global resources, rendered and added on
  // the first call. A failed render stores nothing, so the next call tries again.
  static Texture2D *get_or_create_fresnel_lookup();

  void fill_program_info(std::string &module_name, SpecializationValues &values) const override;
  const Tag *get_texture_tags() const override { return texture_tags; }
  const Texture *get_texture(Tag tag) const override;
  // The lookup has its clamping sampler; every other tag the material's.
  const Sampler *get_sampler(Tag tag) const override;

  void set_base_color(const Color &color);
  void set_tint(const Color &color);
  void set_emission(const Color &color);
  void set_metalness(float value);
  void set_roughness(float value);
  // Textures write no uniform; they show in the next program variant.
  void set_base_color_map(const Texture *texture);
  void set_normal_map(const Texture *texture);
  void set_metalness_map(const Texture *texture);
  void set_roughness_map(const Texture *texture);
  void set_occlusion_map(const Texture *texture);
  void set_emission_map(const Texture *texture);

private:
  enum TextureSlot { BASE_COLOR, NORMAL, METALNESS, ROUGHNESS, OCCLUSION, EMISSION, SLOT_COUNT };

  static const Tag texture_tags[];

  Color base_color{1.0f, 1.0f, 1.0f, 1.0f};
  Color tint{1.0f, 1.0f, 1.0f, 1.0f};
  float metalness = 0.0f;
  float roughness = 0.0f;
  Color emission{1.0f, 1.0f, 1.0f, 1.0f};
  const Texture *textures[SLOT_COUNT] = {};
  const Texture2D *fresnel_lookup = nullptr;
  const Sampler *fresnel_sampler = nullptr;
};

class PbrMaterial::Loader: public DataFile::DerivedObjectLoader<PbrMaterial, Material::PropertyLoader<PbrMaterial>> {
public:
  explicit Loader(PbrMaterial &material);
  Loader(PbrMaterial &material, DataFile::Collection &collection);

protected:
  void init_actions() override;
};

}  // namespace Qel::GL

#endif
