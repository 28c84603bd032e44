#ifndef QEL_GL_MATERIALS_BASIC_MATERIAL_H
#define QEL_GL_MATERIALS_BASIC_MATERIAL_H

#include "gl/materials/material.h"

namespace Qel::GL {

// The classic lighting model: diffuse, specular with shininess, emission and environment
// reflectivity, each of which a texture may replace, and an optional normal texture.
class BasicMaterial: public Material {
public:
  class Loader;

  BasicMaterial();

  void fill_program_info(std::string &module_name, SpecializationValues &values) const override;
  const Tag *get_texture_tags() const override { return texture_tags; }
  const Texture *get_texture(Tag tag) const override;

  void set_diffuse(const Color &color);
  void set_specular(const Color &color);
  void set_emission(const Color &color);
  void set_shininess(float value);
  void set_reflectivity(float value);
  // Textures write no uniform; they show in the next program variant.
  void set_diffuse_map(const Texture *texture);
  void set_specular_map(const Texture *texture);
  void set_shininess_map(const Texture *texture);
  void set_normal_map(const Texture *texture);
  void set_emission_map(const Texture *texture);
  void set_reflectivity_map(const Texture *texture);

private:
  enum TextureSlot { DIFFUSE, SPECULAR, SHININESS, NORMAL, EMISSION, REFLECTIVITY, SLOT_COUNT };

  static const Tag texture_tags[];

  Color diffuse;
  Color specular;
  float shininess = 0.0f;
  Color emission;
  float reflectivity = 0.0f;
  const Texture *textures[SLOT_COUNT] = {};
};

class BasicMaterial::Loader: public DataFile::DerivedObjectLoader<BasicMaterial, Material::PropertyLoader<BasicMaterial>> {
public:
  explicit Loader(BasicMaterial &material);
  Loader(BasicMaterial &material, DataFile::Collection &collection);

protected:
  void init_actions() override;
};

}  // namespace Qel::GL

#endif
