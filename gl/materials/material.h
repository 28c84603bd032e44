#ifndef QEL_GL_MATERIALS_MATERIAL_H
#define QEL_GL_MATERIALS_MATERIAL_H

#include "datafile/collection.h"
#include "datafile/dynamic_object_loader.h"
#include "datafile/loader_actions.h"
#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "gl/core/tag.h"
#include "gl/materials/program_data.h"

#include <map>
#include <string>

namespace Qel::GL {

class Program;
class Renderer;
class Sampler;
class Texture;

// How a surface is shaded: a shader module with the feature flags it needs, the
// material's own uniform values, and its textures by tag. Program variants are shared
// through the global resources, named by a hash of module name and flags.
class Material {
public:
  class Loader;
  template <typename T>
  class PropertyLoader;
  class GenericLoader;

  using SpecializationValues = std::map<std::string, int>;

  virtual ~Material();
  Material(const Material &) = delete;
  Material &operator=(const Material &) = delete;

  // The linked program for this material's module and flags with the extra values on
  // top, made and added to the global resources on the first request.
  virtual const Program *create_compatible_shader(const SpecializationValues &extra) const;
  // The module and flags of the variant for the extra values: the alpha test's flag, the
  // class's, then the extra values over them.
  void collect_program_info(const SpecializationValues &extra, std::string &module_name,
                            SpecializationValues &values) const;
  // "_material_<hash>.shader", the hash a 64-bit FNV-1a of the module name and each flag's
  // name and little-endian 32-bit value in key order.
  static std::string make_variant_name(const std::string &module_name, const SpecializationValues &values);
  virtual void fill_program_info(std::string &module_name, SpecializationValues &values) const = 0;
  // Ends with a zero tag.
  virtual const Tag *get_texture_tags() const = 0;
  // Null for a tag that is not the material's or has no texture.
  virtual const Texture *get_texture(Tag tag) const = 0;
  virtual const Sampler *get_sampler(Tag tag) const;
  // Binds the uniform blocks the material lays out in buffers of its own, which its
  // uniform store then leaves alone.
  virtual void bind_blocks(Renderer &renderer) const;

  void set_alpha_cutoff(float cutoff);
  void set_alpha_feather(float feather);
  const ProgramData &get_shader_data() const { return shdata; }

protected:
  Material();

  const Sampler *sampler = nullptr;
  float alpha_cutoff = 0.0f;
  float alpha_feather = 1.0f;
  ProgramData shdata;
};

// The statements every material has.
class Material::Loader: public DataFile::CollectionObjectLoader<Material> {
public:
  explicit Loader(Material &material);
  Loader(Material &material, DataFile::Collection &collection);

protected:
  void init_actions() override;

  // Any texture kind, by item name.
  const Texture &get_texture_item(const std::string &name) const;

private:
  void alpha_cutoff(float cutoff);
  void alpha_cutoff_feather(float cutoff, float feather);
  void sampler(const std::string &name);
};

// Registers the statement forms of material properties, each bound to a setter of T.
template <typename T>
class Material::PropertyLoader: public DataFile::DerivedObjectLoader<Material, Material::Loader> {
public:
  using ColorSetter = void (T::*)(const Color &);
  using FloatSetter = void (T::*)(float);
  using TextureSetter = void (T::*)(const Texture *);

  template <typename... Args>
  explicit PropertyLoader(T &material, Args &&...args):
    DerivedObjectLoader(material, std::forward<Args>(args)...)
  { }

protected:
  // name (fff), name_srgb (fff), with alpha name (ffff) and name_srgb (ffff), with a texture
  // setter name_map (s).
  void add_property(const std::string &name, ColorSetter setter, bool with_alpha, TextureSetter texture_setter) {
    using namespace DataFile;
    add_keyword(name, new LoaderFuncNBound1<PropertyLoader, ColorSetter, float, float, float>(&PropertyLoader::color, setter));
    add_keyword(name + "_srgb",
                new LoaderFuncNBound1<PropertyLoader, ColorSetter, float, float, float>(&PropertyLoader::color_srgb, setter));
    if (with_alpha) {
      add_keyword(name, new LoaderFuncNBound1<PropertyLoader, ColorSetter, float, float, float, float>(
                            &PropertyLoader::color_alpha, setter));
      add_keyword(name + "_srgb", new LoaderFuncNBound1<PropertyLoader, ColorSetter, float, float, float, float>(
                                      &PropertyLoader::color_alpha_srgb, setter));
    }
    if (texture_setter)
      add_property(name, texture_setter);
  }
  // name (f), with a texture setter name_map (s).
  void add_property(const std::string &name, FloatSetter setter, TextureSetter texture_setter) {
    add_keyword(name, new DataFile::LoaderFuncNBound1<PropertyLoader, FloatSetter, float>(&PropertyLoader::value, setter));
    if (texture_setter)
      add_property(name, texture_setter);
  }
  // name_map (s).
  void add_property(const std::string &name, TextureSetter setter) {
    add_keyword(name + "_map", new DataFile::LoaderFuncNBound1<PropertyLoader, TextureSetter, const std::string &>(
                                   &PropertyLoader::texture, setter));
  }

  T &get_material() const { return static_cast<T &>(DerivedObjectLoader::get_object()); }

private:
  void color(ColorSetter setter, float r, float g, float b) { (get_material().*setter)(Color(r, g, b, 1.0f)); }
  void color_srgb(ColorSetter setter, float r, float g, float b) {
    (get_material().*setter)(Color(r, g, b, 1.0f).to_linear());
  }
  void color_alpha(ColorSetter setter, float r, float g, float b, float a) {
    (get_material().*setter)(Color(r, g, b, a));
  }
  void color_alpha_srgb(ColorSetter setter, float r, float g, float b, float a) {
    (get_material().*setter)(Color(r, g, b, a).to_linear());
  }
  void value(FloatSetter setter, float v) { (get_material().*setter)(v); }
  void texture(TextureSetter setter, const std::string &name) { (get_material().*setter)(&get_texture_item(name)); }
};

// Reads a material whose class its "type" statement names.
class Material::GenericLoader: public DataFile::DynamicObjectLoader<Material> {
public:
  explicit GenericLoader(DataFile::Collection &collection);
  explicit GenericLoader(DataFile::Collection *collection = nullptr);

  const TypeRegistry &get_type_registry() const override;
};

}  // namespace Qel::GL

#endif
