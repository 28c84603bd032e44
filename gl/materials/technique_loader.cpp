/*
 * Loads a Technique from data statements. "method" builds one RenderMethod per pass tag from a
 * nested block. "inherit" copies another technique's methods out of the collection, then opens a
 * nested block whose statements swap materials, textures and uniforms in those copies. Loader and
 * InheritLoader each register their keywords once through a shared action table. InheritLoader
 * only edits methods that are already present, and inherit replaces the whole method map, so a
 * "method" statement placed before an "inherit" is lost.
 */
#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/core/texture.h"
#include "gl/materials/material.h"
#include "gl/materials/program_data.h"
#include "gl/materials/technique.h"
#include "strings/format.h"

#include <stdexcept>

namespace Qel::GL {

Technique::Loader::Loader(Technique &technique, DataFile::Collection *collection)
    : CollectionObjectLoader<Technique>(technique, collection) {
  set_actions(shared_actions<Loader>());
}

Technique::Loader::Loader(Technique &technique, DataFile::Collection &collection) : Loader(technique, &collection) {}

void Technique::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("inherit", new LoaderFunc1<L, const std::string &>(&L::inherit));
  add_keyword("method", new LoaderFunc1<L, const std::string &>(&L::method));
}

void Technique::Loader::inherit(const std::string &name) {
  DataFile::Collection &collection = get_collection();
  // This assigns rather than merges, so methods loaded earlier in the same block are dropped.
  obj.methods = collection.get<Technique>(name).methods;
  InheritLoader loader(obj, collection);
  load_sub(loader);
}

void Technique::Loader::method(const std::string &pass) {
  DataFile::Collection &collection = get_collection();
  // The pass name becomes the map key. Two statements with the same pass collide here, as do two
  // empty names.
  const Tag tag(pass);
  // Checked first, so that a refused method stores no inline material either.
  if (obj.has_method(tag))
    throw key_error(tag);
  RenderMethod method;
  RenderMethod::Loader loader(method, collection);
  // Inline items defined inside the method are named after this loader's inline base name, or
  // after the source file name when none was set.
  const std::string base = inline_base_name.empty() ? FS::get_file_name(get_source()) : inline_base_name;
  // An empty pass name is shown as two quote marks. For example, base "a.tech" with pass "" gives
  // a.tech: method[""], and pass "shadow" gives a.tech: method[shadow].
  loader.set_inline_base_name(format("%s: method[%s]", base, pass.empty() ? std::string("\"\"") : pass));
  load_sub(loader);
  // The method is stored only after its block has given it a program. Otherwise it is discarded
  // and the error propagates to the caller.
  if (!method.get_shader_program())
    throw std::logic_error("no shader program in method");
  obj.methods.emplace(tag, std::move(method));
}

Technique::InheritLoader::InheritLoader(Technique &technique, DataFile::Collection &collection)
    : CollectionObjectLoader<Technique>(technique, collection) {
  set_actions(shared_actions<InheritLoader>());
}

void Technique::InheritLoader::init_actions() {
  using namespace DataFile;
  using L = InheritLoader;
  add_keyword("material", new LoaderFuncN<L, const std::string &, const std::string &>(&L::material));
  add_keyword("texture", new LoaderFuncN<L, const std::string &, const std::string &>(&L::texture));
  add_keyword("uniforms", new LoaderFunc0<L>(&L::uniforms));
}

void Technique::InheritLoader::material(const std::string &slot, const std::string &name) {
  const Material *material = &get_collection().get<Material>(name);
  // When the slot is one of the technique's material slots, replace_material handles it and
  // nothing more is done here.
  if (obj.replace_material(slot, material))
    return;
  // Not a material slot: the name of a pass, whose material every method sharing it
  // gives up.
  auto pass = obj.methods.find(Tag(slot));
  if (pass == obj.methods.end())
    throw key_error(Tag(slot));
  const Material *replaced = pass->second.get_material();
  // A pass that has no material simply takes the new one, and no other method is touched.
  if (!replaced) {
    pass->second.set_material(material);
    return;
  }
  // Every method that points at the same material object, the named pass included, is switched.
  // Passes that shared a material before therefore still share one afterwards.
  for (auto &[tag, method] : obj.methods)
    if (method.get_material() == replaced)
      method.set_material(material);
}

void Technique::InheritLoader::texture(const std::string &slot, const std::string &name) {
  // The collection lookup runs before the slot check, so an unknown texture name fails in the
  // collection before an unknown slot is reported.
  if (!obj.replace_texture(slot, &get_collection().get<Texture>(name)))
    throw key_error(slot);
}

void Technique::InheritLoader::uniforms() {
  ProgramData values;
  ProgramData::Loader loader(values);
  load_sub(loader);
  // All values are parsed into a separate ProgramData first, then handed over in a single call.
  obj.replace_uniforms(values);
}

}  // namespace Qel::GL
