#ifndef QEL_GL_MATERIALS_UNLIT_MATERIAL_H
#define QEL_GL_MATERIALS_UNLIT_MATERIAL_H

#include "gl/materials/material.h"

namespace Qel::GL {

// A colour, optionally times a texture and the vertex colour, without lighting.
class UnlitMaterial: public Material {
public:
  class Loader;

  UnlitMaterial();

  void fill_program_info(std::string &module_name, SpecializationValues &values) const override;
  const Tag *get_texture_tags() const override { return texture_tags; }
  const Texture *get_texture(Tag tag) const override;

  void set_color(const Color &color);
  // The texture and the flag show in the next program variant.
  void set_texture(const Texture *texture);
  void set_vertex_color(bool use);

private:
  static const Tag texture_tags[];

  const Texture *texture = nullptr;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool vertex_color = false;
};

class UnlitMaterial::Loader: public DataFile::DerivedObjectLoader<UnlitMaterial, Material::PropertyLoader<UnlitMaterial>> {
public:
  explicit Loader(UnlitMaterial &material);
  Loader(UnlitMaterial &material, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void texture(const std::string &name);
  void vertex_color(bool use);
};

}  // namespace Qel::GL

#endif
