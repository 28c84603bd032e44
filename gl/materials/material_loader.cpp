/*
 * Parses the statements common to every material and maps a material's "type" word to its class.
 * The two Loader constructors differ only in whether a collection is attached, and both install
 * the same action table. Texture and sampler statements look their names up in the attached
 * collection.
 */
#include "gl/materials/basic_material.h"
#include "gl/materials/material.h"
#include "gl/materials/pbr_material.h"
#include "gl/materials/splat_material.h"
#include "gl/materials/unlit_material.h"

#include "gl/core/sampler.h"
#include "gl/core/texture.h"

namespace Qel::GL {

Material::Loader::Loader(Material &material):
  CollectionObjectLoader(material)
{
  set_actions(shared_actions<Loader>());
}

Material::Loader::Loader(Material &material, DataFile::Collection &collection):
  CollectionObjectLoader(material, collection)
{
  set_actions(shared_actions<Loader>());
}

void Material::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("alpha_cutoff", new LoaderFunc1<Loader, float>(&Loader::alpha_cutoff));
  // A second form under the same keyword: with two numbers it also sets the feather.
  add_keyword("alpha_cutoff", new LoaderFuncN<Loader, float, float>(&Loader::alpha_cutoff_feather));
  add_keyword("sampler", new LoaderFunc1<Loader, const std::string &>(&Loader::sampler));
}

const Texture &Material::Loader::get_texture_item(const std::string &name) const {
  return get_collection().get<Texture>(name);
}

void Material::Loader::alpha_cutoff(float cutoff) {
  obj.set_alpha_cutoff(cutoff);
}

void Material::Loader::alpha_cutoff_feather(float cutoff, float feather) {
  obj.set_alpha_cutoff(cutoff);
  obj.set_alpha_feather(feather);
}

void Material::Loader::sampler(const std::string &name) {
  // Keeps only the address of the collection's sampler, so that sampler must outlive the material.
  obj.sampler = &get_collection().get<Sampler>(name);
}

Material::GenericLoader::GenericLoader(DataFile::Collection &collection):
  DynamicObjectLoader(&collection)
{ }

Material::GenericLoader::GenericLoader(DataFile::Collection *collection):
  DynamicObjectLoader(collection)
{ }

const Material::GenericLoader::TypeRegistry &Material::GenericLoader::get_type_registry() const {
  struct Classes: TypeRegistry {
    Classes() {
      register_type<BasicMaterial>("basic");
      register_type<PbrMaterial>("pbr");
      register_type<SplatMaterial>("splat");
      register_type<UnlitMaterial>("unlit");
    }
  };
  // A function-local static: built on the first call and shared by every GenericLoader afterwards.
  static const Classes registry;
  return registry;
}

}  // namespace Qel::GL
