/*
 * Loaders for object files. A level loader stores one level's mesh and technique, either by
 * collection name or from an inline block that it adds to the collection. The object loader adds
 * the sphere hint and further levels, each read through a level loader of its own, and measures
 * the sphere when it finishes.
 */
#include <memory>
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/core/mesh.h"
#include "gl/materials/technique.h"
#include "gl/render/object.h"
#include "strings/format.h"

namespace Qel::GL {

Object::LodLoader::LodLoader(Object &object, unsigned level, DataFile::Collection *collection) :
  CollectionObjectLoader<Object>(object, collection),
  index(level)
{
  // Called for its checks and growth only: it throws for a level that may not exist yet, and it
  // adds level n to n levels as a copy of level n - 1, so later stores can index lods directly.
  object.get_lod(level, "Object::LodLoader::LodLoader");
  set_actions(shared_actions<LodLoader>());
}

void Object::LodLoader::init_actions() {
  using namespace DataFile;
  add_keyword("mesh", new LoaderFunc0<LodLoader>(&LodLoader::mesh_inline));
  // Two actions per keyword: the one without arguments takes the form with a block, and the one
  // with a string takes a name.
  add_keyword("mesh", new LoaderFunc1<LodLoader, const std::string &>(&LodLoader::mesh));
  add_keyword("technique", new LoaderFunc0<LodLoader>(&LodLoader::technique_inline));
  add_keyword("technique", new LoaderFunc1<LodLoader, const std::string &>(&LodLoader::technique));
}

std::string Object::LodLoader::inline_name(const char *suffix) const {
  // For example, level 1 read from "models/tree.object" gives "tree.object/lod1.mesh".
  return format("%s/lod%d.%s", FS::get_file_name(get_source()), index, suffix);
}

void Object::LodLoader::mesh_inline() {
  auto mesh = std::make_unique<Mesh>();
  Mesh::Loader loader(*mesh);
  load_sub(loader);
  // The block is read before the collection is asked for, so its own errors come first.
  get_collection().add(inline_name("mesh"), mesh.get());
  // Stored as is: the sphere waits for the object loader's finish.
  obj.lods[index].mesh = mesh.release();
}

void Object::LodLoader::mesh(const std::string &name) { obj.set_mesh(index, &get_collection().get<Mesh>(name)); }

void Object::LodLoader::technique_inline() {
  DataFile::Collection &collection = get_collection();
  const std::string name = inline_name("tech");
  auto technique = std::make_unique<Technique>();
  Technique::Loader loader(*technique, collection);
  loader.set_inline_base_name(name);
  load_sub(loader);
  collection.add(name, technique.get());
  // Stored directly, without set_technique's checks. release follows only a successful add, so a
  // failing add still frees the technique.
  obj.lods[index].technique = technique.release();
}

void Object::LodLoader::technique(const std::string &name) {
  obj.set_technique(index, &get_collection().get<Technique>(name));
}

Object::Loader::Loader(Object &object, DataFile::Collection *collection) :
  DerivedObjectLoader<Object, LodLoader>(object, 0u, collection)
{
  set_actions(shared_actions<Loader>());
}

Object::Loader::Loader(Object &object, DataFile::Collection &collection) : Loader(object, &collection) { }

void Object::Loader::init_actions() {
  using namespace DataFile;
  LodLoader::init_actions();
  add_keyword("bounding_sphere_hint", new LoaderFuncN<Loader, float, float, float, float>(&Loader::bounding_sphere_hint));
  add_keyword("level_of_detail", new LoaderFunc1<Loader, unsigned>(&Loader::level_of_detail));
}

void Object::Loader::finish() { obj.update_bounding_sphere(); }

void Object::Loader::bounding_sphere_hint(float x, float y, float z, float radius) {
  obj.bounding_sphere = Geometry::BoundingSphere(Geometry::BoundingSphere::Vector3(x, y, z), radius);
}

void Object::Loader::level_of_detail(unsigned level) {
  LodLoader loader(obj, level, &get_collection());
  load_sub(loader);
}

}  // namespace Qel::GL
