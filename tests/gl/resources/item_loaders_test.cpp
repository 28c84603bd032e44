// The loaders the resource collection reads its classes with: which are bound to the
// collection, and the kinds each dispatching loader's "type" statement chooses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "datafile/collection.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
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
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

namespace {
namespace item_loaders_test {

using namespace Qel::GL;
using Qel::DataFile::Collection;
using QelTest::error_of;
using QelTest::load_text;

namespace {

// takes_collection is what Collection::loader_takes_collection reports at compile time for the
// class; bound is what the test expects of that class's loader.
struct BindingCase {
  const char *name;
  bool takes_collection;
  bool bound;
};

// Whether each loadable resource class's loader is built over the collection.
const BindingCase binding_cases[] = {
    {"Animation", Collection::loader_takes_collection<Animation>, true},
    {"Armature", Collection::loader_takes_collection<Armature>, false},
    {"BasicMaterial", Collection::loader_takes_collection<BasicMaterial>, true},
    {"Camera", Collection::loader_takes_collection<Camera>, false},
    {"DirectionalLight", Collection::loader_takes_collection<DirectionalLight>, false},
    {"Font", Collection::loader_takes_collection<Font>, true},
    {"KeyFrame", Collection::loader_takes_collection<KeyFrame>, true},
    {"Lighting", Collection::loader_takes_collection<Lighting>, true},
    {"Mesh", Collection::loader_takes_collection<Mesh>, false},
    {"Object", Collection::loader_takes_collection<Object>, true},
    {"OccludedScene", Collection::loader_takes_collection<OccludedScene>, true},
    {"OrderedScene", Collection::loader_takes_collection<OrderedScene>, true},
    {"PbrMaterial", Collection::loader_takes_collection<PbrMaterial>, true},
    {"PointLight", Collection::loader_takes_collection<PointLight>, false},
    {"Pose", Collection::loader_takes_collection<Pose>, true},
    {"Program", Collection::loader_takes_collection<Program>, true},
    {"Sampler", Collection::loader_takes_collection<Sampler>, false},
    {"SequenceTemplate", Collection::loader_takes_collection<SequenceTemplate>, true},
    {"SimpleScene", Collection::loader_takes_collection<SimpleScene>, true},
    {"SplatMaterial", Collection::loader_takes_collection<SplatMaterial>, true},
    {"Technique", Collection::loader_takes_collection<Technique>, true},
    {"Texture1D", Collection::loader_takes_collection<Texture1D>, true},
    {"Texture2D", Collection::loader_takes_collection<Texture2D>, true},
    {"Texture2DArray", Collection::loader_takes_collection<Texture2DArray>, true},
    {"Texture3D", Collection::loader_takes_collection<Texture3D>, true},
    {"TextureCube", Collection::loader_takes_collection<TextureCube>, true},
    {"UnlitMaterial", Collection::loader_takes_collection<UnlitMaterial>, true},
    {"ZSortedScene", Collection::loader_takes_collection<ZSortedScene>, true},
};

TEST(ItemLoaders, TheLoadersThatLookUpResourcesAreBoundToTheCollection) {
  // The count makes sure no class's row drops out of the table unnoticed.
  EXPECT_EQ(std::size(binding_cases), 28u);
  for (const BindingCase &c: binding_cases)
    EXPECT_EQ(c.takes_collection, c.bound) << c.name;
}

// One kind a dispatching loader accepts, the class it must make, and the class name expected in a
// no_collection error.
struct Kind {
  const char *keyword;
  const std::type_info *made;
  // What no_collection names when the kind is chosen without a collection; null for a
  // kind whose loader needs none.
  const char *needs_collection;
};

// Reads a block with a dispatching loader and gives the class of what it made.
using ReadKind = std::function<const std::type_info &(Collection *collection, const std::string &text)>;

// Builds loader L over the given collection, which may be null, and reads the text. It takes
// ownership of the object made so that the object is deleted. typeid on the dereferenced object
// gives its dynamic class, and that type_info outlives the object.
template <typename L>
const std::type_info &read_kind(Collection *collection, const std::string &text) {
  L loader(collection);
  load_text(loader, text, "kind.txt");
  std::unique_ptr<std::remove_pointer_t<decltype(loader.get_object())>> made(loader.get_object());
  return typeid(*made);
}

// A kind as a bare name in a data file: one that begins with a digit is written after a
// backslash.
std::string type_statement(const std::string &kind) {
  // "2d" becomes "type \2d;" and "cube" becomes "type cube;". The kind must not be empty, since
  // its first character is read.
  return "type " + (kind[0] >= '0' && kind[0] <= '9' ? "\\" + kind : kind) + ";";
}

// One dispatching loader, how to read a type statement with it, the kinds it accepts and near-miss
// names it must reject.
struct DispatchCase {
  const char *loader;
  ReadKind read;
  std::vector<Kind> kinds;
  // Names that are not kinds, close as they come to some.
  std::vector<const char *> strangers;
};

class DispatchingLoaders: public QelTest::GLTest {
protected:
  // Materials and occluded scenes take what they share from the global collection when
  // they are made.
  Resources global{true};
  // The near misses differ from real kinds by letter case, a missing or extra underscore, or an
  // added word.
  const std::vector<DispatchCase> cases = {
      {"Texture::GenericLoader",
       read_kind<Texture::GenericLoader>,
       {{"1d", &typeid(Texture1D), "Qel::GL::Texture1D"},
        {"2d", &typeid(Texture2D), "Qel::GL::Texture2D"},
        {"3d", &typeid(Texture3D), "Qel::GL::Texture3D"},
        {"2d_array", &typeid(Texture2DArray), "Qel::GL::Texture2DArray"},
        {"cube", &typeid(TextureCube), "Qel::GL::TextureCube"}},
       {"2D", "2darray", "cube_map", "texture2d"}},
      {"Material::GenericLoader",
       read_kind<Material::GenericLoader>,
       {{"basic", &typeid(BasicMaterial), "Qel::GL::BasicMaterial"},
        {"pbr", &typeid(PbrMaterial), "Qel::GL::PbrMaterial"},
        {"splat", &typeid(SplatMaterial), "Qel::GL::SplatMaterial"},
        {"unlit", &typeid(UnlitMaterial), "Qel::GL::UnlitMaterial"}},
       {"PBR", "basic_material", "lit"}},
      {"Light::GenericLoader",
       read_kind<Light::GenericLoader>,
       {{"directional", &typeid(DirectionalLight), nullptr}, {"point", &typeid(PointLight), nullptr}},
       {"Point", "spot", "point_light"}},
      {"Scene::GenericLoader",
       read_kind<Scene::GenericLoader>,
       {{"simple", &typeid(SimpleScene), "Qel::GL::SimpleScene"},
        {"zsorted", &typeid(ZSortedScene), "Qel::GL::ZSortedScene"},
        {"ordered", &typeid(OrderedScene), "Qel::GL::OrderedScene"},
        {"occluded", &typeid(OccludedScene), "Qel::GL::OccludedScene"}},
       {"z_sorted", "ZSorted", "sorted"}},
  };
};

TEST_F(DispatchingLoaders, EachKindMakesItsClass) {
  for (const DispatchCase &c: cases) {
    for (const Kind &kind: c.kinds) {
      // Each kind is read with its own empty collection.
      Collection collection;
      EXPECT_EQ(c.read(&collection, type_statement(kind.keyword)), *kind.made)
          << c.loader << " " << kind.keyword;
    }
  }
}

TEST_F(DispatchingLoaders, KindNamesMatchExactly) {
  for (const DispatchCase &c: cases) {
    for (const char *stranger: c.strangers) {
      Collection collection;
      EXPECT_EQ(error_of([&] { c.read(&collection, type_statement(stranger)); }),
                std::string("kind.txt:1: Qel::key_error (\"") + stranger + "\")")
          << c.loader;
    }
  }
}

TEST_F(DispatchingLoaders, TheKindIsABareName) {
  for (const DispatchCase &c: cases) {
    Collection collection;
    // Only each loader's first kind is tried in quotes. A quoted string does not fit the
    // statement's signature, which takes a bare name, hence invalid_signature with "type s".
    const std::string quoted = std::string("type \"") + c.kinds.front().keyword + "\";";
    EXPECT_EQ(error_of([&] { c.read(&collection, quoted); }), "kind.txt:1: Qel::DataFile::invalid_signature (type s)")
        << c.loader;
  }
}

TEST_F(DispatchingLoaders, KindsThatLookUpResourcesNeedACollection) {
  for (const DispatchCase &c: cases) {
    for (const Kind &kind: c.kinds) {
      const std::string text = type_statement(kind.keyword);
      // Without a collection, kinds that name a class fail with no_collection for that class.
      // Lights need none, so they are still made from a null collection.
      if (kind.needs_collection)
        EXPECT_EQ(error_of([&] { c.read(nullptr, text); }),
                  std::string("kind.txt:1: Qel::DataFile::no_collection (") + kind.needs_collection + ")")
            << c.loader << " " << kind.keyword;
      else
        EXPECT_EQ(c.read(nullptr, text), *kind.made) << c.loader << " " << kind.keyword;
    }
  }
}

}  // namespace

}  // namespace item_loaders_test
}  // namespace
