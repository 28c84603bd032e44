#include "gl/resources/resources.h"

#include "gl/resources/generic_resource_loader.h"

#include "datafile/builtin_source.h"
#include "datafile/loader_actions.h"
#include "datafile/parser.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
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
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/sequence_template.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "io/base.h"

#include <memory>
#include <string_view>

namespace Qel::GL {

namespace {

Resources *global_resources = nullptr;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Handed out also as a Scene or a Renderable; read by the scene reader, which stores it.
template <typename T, typename Read>
void add_scene_type(DataFile::Collection &collection, const Read &read) {
  collection.add_type<T>().suffix(".scene").template base<Scene>().template base<Renderable>().creator(
      [read](const std::string &name) -> T * {
        read(name);
        return nullptr;
      });
}

}  // namespace

Resources::Resources(bool global) {
  // The keyword also gives the suffix: ".font", ".object".
  add_type<Font>().keyword("font");
  add_type<Object>().keyword("object");
  add_type<Module>().suffix(".glsl").creator([this](const std::string &name) -> Module * {
    std::unique_ptr<IO::Seekable> stream(open_raw(name));
    if (!stream)
      return nullptr;
    auto module = std::make_unique<GlslModule>();
    module->load_source(*stream, this, name);
    return module.release();
  });
  add_type<Program>().suffix(".shader").creator([this](const std::string &name) -> Program * {
    const std::string_view module_name = std::string_view(name).substr(0, name.size() - 7);
    if (!ends_with(module_name, ".glsl") && !ends_with(module_name, ".spv"))
      return nullptr;
    const Module *module = find<Module>(module_name);
    return module ? new Program(*module, {}) : nullptr;
  });
  add_type<Texture2D>().suffix(".png").suffix(".jpg").base<Texture>().creator(
      [this](const std::string &name) -> Texture2D * {
        std::unique_ptr<IO::Seekable> stream(open_raw(name));
        if (!stream)
          return nullptr;
        auto texture = std::make_unique<Texture2D>();
        std::unique_ptr<Resource::AsyncLoader> loader(texture->load(*stream, this));
        while (!loader->process()) { }
        return texture.release();
      });
  add_type<Texture1D>().suffix(".tex").base<Texture>();
  add_type<Texture3D>().suffix(".tex").base<Texture>();
  add_type<TextureCube>().suffix(".tex").base<Texture>();
  add_type<Texture2DArray>().suffix(".tex").base<Texture>();
  add_type<Sampler>().suffix(".samp");
  add_type<Mesh>().suffix(".mesh");
  // A material file names its class; the item is stored as that class.
  add_type<Material>().suffix(".mat").creator([this](const std::string &name) -> Material * {
    std::unique_ptr<IO::Seekable> stream(open_raw(name));
    if (!stream)
      return nullptr;
    DataFile::Parser parser(*stream, name);
    Material::GenericLoader loader(*this);
    loader.load(parser);
    loader.store_object(*this, name);
    return nullptr;
  });
  add_type<BasicMaterial>().suffix(".mat").base<Material>();
  add_type<PbrMaterial>().suffix(".mat").base<Material>();
  add_type<SplatMaterial>().suffix(".mat").base<Material>();
  add_type<UnlitMaterial>().suffix(".mat").base<Material>();
  // A light file names its kind; the item is stored as that kind.
  const auto read_light = [this](const std::string &name) {
    std::unique_ptr<IO::Seekable> stream(open_raw(name));
    if (!stream)
      return;
    DataFile::Parser parser(*stream, name);
    Light::GenericLoader loader(*this);
    loader.load(parser);
    loader.store_object(*this, name);
  };
  add_type<DirectionalLight>().suffix(".light").base<Light>().creator(
      [read_light](const std::string &name) -> DirectionalLight * {
        read_light(name);
        return nullptr;
      });
  add_type<Lighting>().suffix(".lightn").keyword("lighting");
  add_type<PointLight>().suffix(".light").base<Light>().creator([read_light](const std::string &name) -> PointLight * {
    read_light(name);
    return nullptr;
  });
  add_type<SequenceTemplate>().suffix(".seq").keyword("sequence");
  // A scene file names its kind; the item is stored as that kind.
  const auto read_scene = [this](const std::string &name) {
    std::unique_ptr<IO::Seekable> stream(open_raw(name));
    if (!stream)
      return;
    DataFile::Parser parser(*stream, name);
    Scene::GenericLoader loader(*this);
    loader.load(parser);
    loader.store_object(*this, name);
  };
  add_scene_type<SimpleScene>(*this, read_scene);
  add_scene_type<ZSortedScene>(*this, read_scene);
  add_scene_type<OrderedScene>(*this, read_scene);
  add_scene_type<OccludedScene>(*this, read_scene);
  add_type<Technique>().suffix(".tech").keyword("technique");
  add_source(get_builtins());
  if (global && !global_resources)
    global_resources = this;
}

Resources::Loader::Loader(Resources &r) : Collection::Loader(r), resources(r) {
  using Action = DataFile::LoaderFunc1<Loader, const std::string &>;
  add_keyword("light", new Action(&Loader::light));
  add_keyword("material", new Action(&Loader::material));
  add_keyword("scene", new Action(&Loader::scene));
  add_keyword("texture", new Action(&Loader::texture));
}

template <typename L>
void Resources::Loader::load_kind(L &&loader, const std::string &name) {
  load_sub(loader);
  loader.store_object(resources, name);
}

void Resources::Loader::light(const std::string &name) { load_kind(Light::GenericLoader(resources), name); }

void Resources::Loader::material(const std::string &name) { load_kind(Material::GenericLoader(resources), name); }

void Resources::Loader::scene(const std::string &name) { load_kind(Scene::GenericLoader(resources), name); }

void Resources::Loader::texture(const std::string &name) {
  load_kind(GenericResourceLoader<Texture>(resources), name);
}

Resources::~Resources() {
  if (global_resources == this)
    global_resources = nullptr;
}

Resources &Resources::get_global() {
  if (!global_resources)
    throw invalid_operation("no global resources");
  return *global_resources;
}

}  // namespace Qel::GL
