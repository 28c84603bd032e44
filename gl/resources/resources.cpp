/*
 * Registers every graphics item kind with this collection, with its file suffixes and keywords,
 * and supplies the creators that build items from raw files. Materials, lights and scenes are read
 * by their kind's generic loader, which stores the item itself, so their creators return null;
 * textures, meshes, modules and programs get dedicated create_ functions. When a resource manager
 * is set, textures and meshes other than the '_'-named built-in ones go through the manager
 * instead of being read here. The nested Loader adds light, material, scene and texture keywords
 * for definitions inside data files, and one instance may register as the process-wide global
 * collection.
 */
#include "gl/resources/resources.h"

#include "gl/resources/generic_resource_loader.h"

#include "datafile/builtin_source.h"
#include "datafile/loader_actions.h"
#include "datafile/parser.h"
#include "fs/path.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/backends/opengl/extension.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/spirv_module.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"
#include "gl/materials/basic_material.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/pbr_material.h"
#include "gl/materials/point_light.h"
#include "gl/materials/splat_material.h"
#include "gl/materials/technique.h"
#include "gl/materials/unlit_material.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/sequence_template.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resource_manager.h"
#include "io/base.h"

#include <memory>
#include <string_view>

namespace Qel::GL {

namespace {

// Set by the first Resources constructed with global true, and cleared only by that same
// instance's destructor.
Resources *global_resources = nullptr;

// The text must be strictly longer than the suffix, so "a.glsl" ends with ".glsl" but ".glsl"
// itself does not.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Storing an item has no further effect in this collection; the classes whose storing
// is announced carry this callback.
template <typename T>
void stored(const std::string &, T &) { }

}  // namespace

// The group creators store the item themselves, as the class its file names.
Resources::Resources(bool global) {
  // Applied to each material class; the null return leaves the collection nothing to add, since
  // the loader has already stored the object under the name.
  const auto material = [this]<typename T>(DataFile::CollectionItemType<T> &type) {
    type.template base<Material>().suffix(".mat").group_keyword("material").creator([this](const std::string &name) -> T * {
      load_generic<Material::GenericLoader>(name);
      return nullptr;
    }).notify(stored<Material>);
  };
  // Like the material setup, but without the stored notification.
  const auto light = [this]<typename T>(DataFile::CollectionItemType<T> &type) {
    type.template base<Light>().suffix(".light").group_keyword("light").creator([this](const std::string &name) -> T * {
      load_generic<Light::GenericLoader>(name);
      return nullptr;
    });
  };
  // Scenes register both Scene and Renderable as bases.
  const auto scene = [this]<typename T>(DataFile::CollectionItemType<T> &type) {
    type.template base<Scene>().template base<Renderable>().suffix(".scene").group_keyword("scene").creator(
        [this](const std::string &name) -> T * {
          load_generic<Scene::GenericLoader>(name);
          return nullptr;
        });
  };
  // Returns the type so that a caller can chain more suffixes before texture_creator is applied.
  const auto texture = []<typename T>(DataFile::CollectionItemType<T> &type) -> DataFile::CollectionItemType<T> & {
    return type.template base<Texture>().suffix(".tex").group_keyword("texture");
  };
  // Every texture class shares create_texture, which adds what it makes to the collection itself,
  // so the creator returns null.
  const auto texture_creator = [this]<typename T>(DataFile::CollectionItemType<T> &type) {
    type.creator([this](const std::string &name) -> T * {
      create_texture(name);
      return nullptr;
    }).notify(stored<T>);
  };

  add_type<Animation>().suffix(".anim").keyword("animation");
  add_type<Armature>().suffix(".arma").keyword("armature");
  material(add_type<BasicMaterial>());
  add_type<Camera>().keyword("camera").notify(stored<Camera>);
  light(add_type<DirectionalLight>());
  add_type<Font>().keyword("font");
  add_type<KeyFrame>().suffix(".kframe").keyword("keyframe");
  add_type<Lighting>().suffix(".lightn").keyword("lighting").notify(stored<Lighting>);
  add_type<Mesh>().suffix(".mesh").keyword("mesh").creator([this](const std::string &name) {
    return create_mesh(name);
  }).notify(stored<Mesh>);
  // Both suffixes reach create_module, which picks the module class from the extension and the
  // backend.
  add_type<Module>().suffix(".glsl").suffix(".spv").creator([this](const std::string &name) {
    return create_module(name);
  }).notify(stored<Module>);
  add_type<Object>().base<Renderable>().keyword("object");
  scene(add_type<OccludedScene>());
  scene(add_type<OrderedScene>());
  material(add_type<PbrMaterial>());
  light(add_type<PointLight>());
  add_type<SequenceTemplate>().suffix(".seq").keyword("sequence");
  add_type<Pose>().keyword("pose");
  add_type<Program>().suffix(".shader").keyword("shader").creator([this](const std::string &name) {
    return create_program(name);
  }).notify(stored<Program>);
  add_type<Sampler>().suffix(".samp").keyword("sampler").notify(stored<Sampler>);
  scene(add_type<SimpleScene>());
  material(add_type<SplatMaterial>());
  add_type<Technique>().suffix(".tech").keyword("technique").notify(stored<Technique>);
  texture_creator(texture(add_type<Texture1D>()));
  // Only Texture2D claims the image suffixes, so a ".png" or ".jpg" name resolves to this type.
  texture_creator(texture(add_type<Texture2D>()).suffix(".png").suffix(".jpg"));
  texture_creator(texture(add_type<Texture3D>()));
  texture_creator(texture(add_type<TextureCube>()));
  texture_creator(texture(add_type<Texture2DArray>()));
  material(add_type<UnlitMaterial>());
  scene(add_type<ZSortedScene>());

  // Built-in items, whose names start with '_', come from this source; create_texture and
  // create_mesh never hand those names to the manager.
  add_source(get_builtins());
  // Only the first collection asking to be global takes the slot; a later one asking the same
  // stays local.
  if (global && !global_resources)
    global_resources = this;
}

Resources::~Resources() {
  if (global_resources == this)
    global_resources = nullptr;
}

// Throws invalid_operation while no global collection exists, before one is built or after it is
// destroyed.
Resources &Resources::get_global() {
  if (!global_resources)
    throw invalid_operation("no global resources");
  return *global_resources;
}

std::unique_ptr<DataFile::Collection::Loader> Resources::create_file_loader() { return std::make_unique<Loader>(*this); }

template <typename L>
void Resources::load_generic(const std::string &name) {
  std::unique_ptr<IO::Seekable> stream(open_raw(name));
  if (!stream)
    return;
  DataFile::Parser parser(*stream, name);
  L loader(*this);
  loader.load(parser);
  loader.store_object(*this, name);
}

void Resources::create_texture(const std::string &name) {
  // The built-in items always load at once.
  const bool managed = resource_manager && !name.starts_with('_');
  // A .tex file is parsed like any data file: managed ones use GenericResourceLoader<Texture>, the
  // rest Texture::GenericLoader.
  if (FS::get_extension(name) == ".tex") {
    if (managed)
      load_generic<GenericResourceLoader<Texture>>(name);
    else
      load_generic<Texture::GenericLoader>(name);
    return;
  }
  // A missing image stores nothing. Under a manager this stream only proves that the file exists,
  // since the manager opens its own from the location when it loads.
  std::unique_ptr<IO::Seekable> stream(open_raw(name));
  if (!stream)
    return;
  // Images are always 2D textures, whatever class was asked for.
  auto texture = std::make_unique<Texture2D>();
  if (managed) {
    // set_manager creates the record first; set_resource_location would throw key_error without
    // it, and under LOAD_AT_LOCATION it loads at once.
    texture->set_manager(resource_manager);
    resource_manager->set_resource_location(*texture, *this, name);
  } else {
    std::unique_ptr<Resource::AsyncLoader> loader(texture->load(*stream, this));
    // Runs every step on this thread, the GL ones included, until the loader reports completion.
    while (!loader->process()) { }
  }
  // Release comes after add, so the unique_ptr still deletes the texture if add throws.
  add(name, texture.get());
  texture.release();
}

Mesh *Resources::create_mesh(const std::string &name) {
  // Without a manager, or for a built-in mesh, the sources read the file at once.
  if (!resource_manager || name.starts_with('_'))
    return nullptr;
  // The stream is only checked and then closed; the manager reopens the file when it loads.
  std::unique_ptr<IO::Seekable> stream(open_raw(name));
  if (!stream)
    return nullptr;
  auto mesh = std::make_unique<Mesh>();
  mesh->set_manager(resource_manager);
  resource_manager->set_resource_location(*mesh, *this, name);
  // The returned mesh holds no data yet; its manager loads it later, according to its load policy.
  return mesh.release();
}

Module *Resources::create_module(const std::string &name) {
  const std::string extension = FS::get_extension(name);
  if (extension != ".glsl" && extension != ".spv")
    return nullptr;
  std::unique_ptr<IO::Seekable> stream(open_raw(name));
  // GLSL source becomes a SpirVModule under Vulkan and a GlslModule otherwise.
  if (extension == ".glsl") {
    if (!stream)
      return nullptr;
    std::unique_ptr<Module> module;
    if (get_backend_api() == VULKAN)
      module = std::make_unique<SpirVModule>();
    else
      module = std::make_unique<GlslModule>();
    module->load_source(*stream, this, name);
    return module.release();
  }
  // For an absent "lit.spv", the fallback below opens "lit.glsl" and still passes "lit.spv" as the
  // module's name.
  auto module = std::make_unique<SpirVModule>();
  if (stream) {
    module->load_code(*stream);
    return module.release();
  }
  // A missing binary is compiled from the source beside it.
  std::unique_ptr<IO::Seekable> source(open_raw(FS::strip_extension(name) + ".glsl"));
  // With neither file present the result is null, as for any missing module.
  if (!source)
    return nullptr;
  module->load_source(*source, this, name);
  return module.release();
}

Program *Resources::create_program(const std::string &name) {
  // Other names are program data files, which the sources read.
  const std::string_view module_name = std::string_view(name).substr(0, name.size() - 7);
  // Seven is the length of ".shader": "phong.glsl.shader" gives the module name "phong.glsl",
  // which must itself end in ".glsl" or ".spv".
  if (!ends_with(name, ".shader") || (!ends_with(module_name, ".glsl") && !ends_with(module_name, ".spv")))
    return nullptr;
  // Under get a missing module is reported under its own name, not the program's; under
  // find the program is just absent.
  const Module *module = is_required() ? &get<Module>(module_name) : find<Module>(module_name);
  // The program is built directly from that single module.
  return module ? new Program(*module, {}) : nullptr;
}

// Each keyword takes the item's name and reads the block that follows with that kind's loader.
Resources::Loader::Loader(Resources &r) : Collection::Loader(r), resources(r) {
  using Action = DataFile::LoaderFunc1<Loader, const std::string &>;
  add_keyword("light", new Action(&Loader::light));
  add_keyword("material", new Action(&Loader::material));
  add_keyword("scene", new Action(&Loader::scene));
  add_keyword("texture", new Action(&Loader::texture));
}

template <typename L>
void Resources::Loader::load_kind(L &&loader, const std::string &name) {
  // load_sub reads the nested block into the kind's loader, and the result is stored under the
  // name given after the keyword.
  load_sub(loader);
  loader.store_object(resources, name);
}

void Resources::Loader::light(const std::string &name) { load_kind(Light::GenericLoader(resources), name); }

void Resources::Loader::material(const std::string &name) { load_kind(Material::GenericLoader(resources), name); }

void Resources::Loader::scene(const std::string &name) { load_kind(Scene::GenericLoader(resources), name); }

void Resources::Loader::texture(const std::string &name) {
  load_kind(GenericResourceLoader<Texture>(resources), name);
}

}  // namespace Qel::GL
