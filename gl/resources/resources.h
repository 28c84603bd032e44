#ifndef QEL_GL_RESOURCES_RESOURCES_H
#define QEL_GL_RESOURCES_RESOURCES_H

#include <memory>
#include <string>
#include "datafile/collection.h"

namespace Qel::DataFile {
class BuiltinSource;
}

namespace Qel::GL {

class Mesh;
class Module;
class Program;
class ResourceManager;

// The renderer's resource collection: every resource class of the graphics libraries by
// name, with the renderer's built-in texts as its first source, so that they win over
// data files of the same name.
class Resources: public virtual DataFile::Collection {
public:
  class Loader;
  // A dispatching loader of T's kinds that hands what it makes to the collection's
  // resource manager.
  template <typename T>
  class GenericResourceLoader;

  // With `global`, becomes the global collection unless another one already is.
  explicit Resources(bool global = false);
  // A global collection that goes stops being the global one; none takes its place.
  ~Resources() override;

  // The renderer's built-in texts, such as the shading language's built-in module
  // "_builtin.glsl", served by name. One source for the whole process, made on the first
  // call; every call registers the texts again, so they are there from the first call on.
  // Defined beside the texts, in the shading-language layer, which needs them without GL.
  static DataFile::BuiltinSource &get_builtins();

  // The collection that holds what the renderer's objects share: material program
  // variants, default textures and samplers. invalid_operation "no global resources"
  // when there is none.
  static Resources &get_global();

  // The manager that textures and meshes made from here on are handed to; null for none.
  // The caller keeps ownership, and the manager must outlive the items handed to it.
  void set_resource_manager(ResourceManager *manager) { resource_manager = manager; }
  ResourceManager *get_resource_manager() const { return resource_manager; }

  // A Resources::Loader: collection files also define lights, materials, scenes and
  // textures.
  std::unique_ptr<DataFile::Collection::Loader> create_file_loader() override;

private:
  // Reads the named file with the dispatching loader L and stores what its "type"
  // statement made, as that class; nothing when no source has the file.
  template <typename L>
  void load_generic(const std::string &name);
  // Stores the texture itself: a ".tex" file as the class it names, an image as a 2D
  // texture, handed to the resource manager unless the name is a built-in one.
  void create_texture(const std::string &name);
  // With a manager, an empty mesh handed to it; otherwise none, and the sources read it.
  Mesh *create_mesh(const std::string &name);
  // A ".glsl" module compiled, a ".spv" one read or else compiled from its ".glsl" twin.
  Module *create_module(const std::string &name);
  // "<module>.shader": a program of the module's stages.
  Program *create_program(const std::string &name);

  ResourceManager *resource_manager = nullptr;
};

// Reads a collection file: the keywords of the registered types, and "light", "material",
// "scene" and "texture" with a name and a block that names the item's kind with "type"
// before its content; the item is stored under the name as its kind. std::logic_error
// "no store function" for a block without "type". An inline texture goes to the
// collection's resource manager whatever its name.
class Resources::Loader: public DataFile::Collection::Loader {
public:
  explicit Loader(Resources &resources);

private:
  template <typename L>
  void load_kind(L &&loader, const std::string &name);
  void light(const std::string &name);
  void material(const std::string &name);
  void scene(const std::string &name);
  void texture(const std::string &name);

  Resources &resources;
};

}  // namespace Qel::GL

#endif
