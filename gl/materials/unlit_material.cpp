/*
 * Implements the unlit material. Setting the colour pushes it into the shader data as
 * "unlit_material.color" at once. The texture and the vertex-colour flag only become
 * specialization values, which take effect when program info is next filled. The Loader maps data
 * statements onto these setters.
 */
#include "gl/materials/unlit_material.h"

namespace Qel::GL {

// The default Tag() ends the list returned by get_texture_tags.
const Tag UnlitMaterial::texture_tags[] = {"color_tex", Tag()};

UnlitMaterial::UnlitMaterial() {
  // This sends the default white to the uniform; the member initializer alone sets only the field.
  set_color(color);
}

void UnlitMaterial::fill_program_info(std::string &module_name, SpecializationValues &values) const {
  module_name = "unlit.glsl";
  // Whether a texture is bound selects a shader variant; it is not just a uniform value.
  values["use_texture"] = texture != nullptr;
  values["use_vertex_color"] = vertex_color;
}

const Texture *UnlitMaterial::get_texture(Tag tag) const {
  // Only "color_tex" returns the texture. Any other tag gives null, even when a texture is set.
  return tag == texture_tags[0] ? texture : nullptr;
}

void UnlitMaterial::set_color(const Color &c) {
  color = c;
  shdata.uniform("unlit_material.color", c);
}

void UnlitMaterial::set_texture(const Texture *t) {
  texture = t;
}

void UnlitMaterial::set_vertex_color(bool use) {
  vertex_color = use;
}

UnlitMaterial::Loader::Loader(UnlitMaterial &material):
  DerivedObjectLoader(material)
{
  set_actions(shared_actions<Loader>());
}

UnlitMaterial::Loader::Loader(UnlitMaterial &material, DataFile::Collection &collection):
  DerivedObjectLoader(material, collection)
{
  set_actions(shared_actions<Loader>());
}

void UnlitMaterial::Loader::init_actions() {
  // The base material's statements are registered first, then this material's own.
  PropertyLoader::init_actions();
  add_keyword("texture", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::texture));
  // The colour statement goes through set_color, so loading it also updates the uniform.
  add_property("color", &UnlitMaterial::set_color, true, nullptr);
  add_keyword("vertex_color", new DataFile::LoaderFunc1<Loader, bool>(&Loader::vertex_color));
}

void UnlitMaterial::Loader::texture(const std::string &name) {
  obj.set_texture(&get_texture_item(name));
}

void UnlitMaterial::Loader::vertex_color(bool use) {
  obj.set_vertex_color(use);
}

}  // namespace Qel::GL
