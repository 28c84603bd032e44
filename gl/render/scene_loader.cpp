/*
 * Reads a scene's data-file block into a Scene. "array" and "object" statements make instances of
 * collection objects, and "scene" statements add a named scene or one defined inline. Each item
 * made here is added to the collection under a generated name and then to the scene. The static
 * loading list holds the sources whose nested "scene" statements are being resolved, so a scene
 * that reaches itself through other scenes is caught. GenericLoader maps the "type" keywords to
 * the four scene kinds.
 */
#include "gl/render/scene.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include "datafile/collection.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "strings/format.h"

namespace Qel::GL {

// Shared by every loader, so generated names stay unique for the whole run rather than per file.
int Scene::Loader::inline_counter = 0;
// Pushed and popped only by scene(); it is non-empty only while a named scene is being fetched
// from inside another scene's block.
std::vector<std::string> Scene::Loader::loading;

Scene::Loader::Loader(Scene &scene, DataFile::Collection *collection, ContentMap *content_):
  CollectionObjectLoader(scene, collection),
  content(content_)
{
  set_actions(shared_actions<Loader>());
}

void Scene::Loader::init_actions() {
  // The same keyword registered with one and with two arguments: the argument count picks object
  // or named_object, and likewise a "scene" name or a "scene" block.
  add_keyword("array", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::array));
  add_keyword("object", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::object));
  add_keyword("object",
              new DataFile::LoaderFuncN<Loader, const std::string &, const std::string &>(&Loader::named_object));
  add_keyword("scene", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::scene));
  add_keyword("scene", new DataFile::LoaderFunc0<Loader>(&Loader::scene_inline));
}

// Pre-increment, so the first name is 1: "_scene_array_%d.array" gives "_scene_array_1.array", and
// the next pattern used gives 2.
std::string Scene::Loader::make_name(const char *pattern) { return format(pattern, ++inline_counter); }

void Scene::Loader::array(const std::string &object_name) {
  DataFile::Collection &collection = get_collection();
  // The unique_ptr keeps the array while its block loads, so a failing sub-block frees it.
  auto array = std::make_unique<InstanceArray<ObjectInstance>>(collection.get<Object>(object_name));
  InstanceArray<ObjectInstance>::Loader loader(*array);
  load_sub(loader);
  // Added to the collection while still held, and released only after that call returns.
  collection.add(make_name("_scene_array_%d.array"), array.get());
  obj.add(*array.release());
}

void Scene::Loader::object(const std::string &object_name) { named_object(object_name, std::string()); }

void Scene::Loader::named_object(const std::string &object_name, const std::string &instance_name) {
  DataFile::Collection &collection = get_collection();
  auto instance = std::make_unique<ObjectInstance>(collection.get<Object>(object_name));
  ObjectInstance::Loader loader(*instance);
  load_sub(loader);
  collection.add(make_name("_scene_object_%d.inst"), instance.get());
  ObjectInstance &added = *instance.release();
  // Only named instances are recorded; a later instance with the same name replaces the earlier
  // entry.
  if (content && !instance_name.empty())
    (*content)[instance_name] = &added;
  obj.add(added);
}

void Scene::Loader::scene(const std::string &name) {
  // The collection stops such a loop as well, but cannot tell the statement's line.
  const std::string &source = get_source();
  // Trace: A holds "scene B", so A is pushed; B holds "scene A", so B's source is "B" and "A" is
  // found in loading, which throws.
  if (name == source || std::find(loading.begin(), loading.end(), name) != loading.end())
    throw std::logic_error(format("scene \"%s\" contains itself", name));
  loading.push_back(source);
  // The destructor pops the entry even when get throws.
  struct Pop {
    ~Pop() { loading.pop_back(); }
  } pop;
  obj.add(get_collection().get<Scene>(name));
}

void Scene::Loader::scene_inline() {
  DataFile::Collection &collection = get_collection();
  GenericLoader loader(collection);
  load_sub(loader);
  const std::string name = make_name("_scene_%d.scene");
  // The sub-block's "type" chose the kind; storing it under the generated name lets get<Scene>
  // hand back the stored scene.
  loader.store_object(collection, name);
  obj.add(collection.get<Scene>(name));
}

const Scene::GenericLoader::TypeRegistry &Scene::GenericLoader::get_type_registry() const {
  struct Kinds: TypeRegistry {
    Kinds() {
      register_type<SimpleScene>("simple");
      register_type<ZSortedScene>("zsorted");
      register_type<OrderedScene>("ordered");
      register_type<OccludedScene>("occluded");
    }
  };
  // Built on the first call and shared by every later loader.
  static const Kinds registry;
  return registry;
}

}  // namespace Qel::GL
