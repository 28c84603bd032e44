// Collection files read with the renderer's collection loader: one block per item, the
// kinds of textures, materials, lights and scenes chosen by the block's "type".
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/except.h"
#include "datafile/builtin_source.h"
#include "gl/core/program.h"
#include "gl/core/texture_cube.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/point_light.h"
#include "gl/materials/technique.h"
#include "gl/materials/unlit_material.h"
#include "gl/render/simple_scene.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

namespace {
namespace collection_file_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;

namespace {

// Fixture that reads collection-file text into one Resources. The file name "items.qdc" is the
// prefix of the "file:line" in error messages.
class CollectionFile: public QelTest::GLTest {
protected:
  // Each call builds a new Loader over the same resources, so items stored by earlier calls stay
  // and a later call can clash with them.
  void load(const std::string &text) {
    Resources::Loader loader(resources);
    load_text(loader, text, "items.qdc");
  }

  Resources resources;
};

const char flat_module[] =
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec4 position;\n"
    "void main() { gl_Position = position; }\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";

// One block of collection-file text and the Variant type that the block's item must be stored as.
struct BlockCase {
  const char *text;
  // The class of the stored value.
  const std::type_info &stored;
};

}  // namespace

TEST_F(CollectionFile, EachBlockStoresItsKindUnderItsName) {
  // Every block stores under the same name "item". This works only because each case below loads
  // into its own fresh Resources.
  const BlockCase cases[] = {
      {"light \"item\" { type point; };", typeid(Qel::RefPtr<PointLight>)},
      {"light \"item\" { type directional; };", typeid(Qel::RefPtr<DirectionalLight>)},
      {"material \"item\" { type unlit; };", typeid(Qel::RefPtr<UnlitMaterial>)},
      {"scene \"item\" { type simple; };", typeid(Qel::RefPtr<SimpleScene>)},
      {"texture \"item\" { type cube; };", typeid(Qel::RefPtr<TextureCube>)},
      {"technique \"item\" { };", typeid(Qel::RefPtr<Technique>)},
  };
  for (const BlockCase &c: cases) {
    Resources fresh;
    Resources::Loader loader(fresh);
    load_text(loader, c.text, "items.qdc");
    const Qel::Variant *stored = fresh.find_item("item", nullptr);
    ASSERT_NE(stored, nullptr) << c.text;
    // The stored value is a RefPtr to the concrete class, not to the base class the block keyword
    // names.
    EXPECT_EQ(stored->get_type(), c.stored) << c.text;
  }
}

TEST_F(CollectionFile, AnInlineCubeTextureIsFoundAsATexture) {
  load("texture \"sky\" { type cube; storage RGBA8 4; };");
  TextureCube &cube = resources.get<TextureCube>("sky");
  // Asking for the base class Texture returns the same object as asking for TextureCube.
  EXPECT_EQ(&resources.get<Texture>("sky"), &cube);
  // No resource manager is set on this collection, so the inline texture is not handed to one.
  EXPECT_EQ(cube.get_manager(), nullptr);
}

TEST_F(CollectionFile, ALightWithOnlyItsTypeHasTheDefaults) {
  load("light \"lamp\" { type point; };");
  const PointLight &lamp = resources.get<PointLight>("lamp");
  EXPECT_EQ(&resources.get<Light>("lamp"), &lamp);
  // A default-constructed light gives the expected values, so a block with only a type must leave
  // every setting at its default.
  const PointLight fresh;
  EXPECT_EQ(lamp.get_position(), fresh.get_position());
  EXPECT_EQ(lamp.get_color(), fresh.get_color());
  // The attenuation is compared one component at a time over its three entries.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lamp.get_attenuation()[i], fresh.get_attenuation()[i]) << i;
}

TEST_F(CollectionFile, AMaterialBlockIsFoundAsAMaterialButNotAsAnotherKind) {
  load("material \"paint\" { type unlit; };");
  Material &paint = resources.get<Material>("paint");
  EXPECT_EQ(&resources.get<UnlitMaterial>("paint"), &paint);
  // The stored value is a material, so asking for it as a texture throws type_mismatch instead of
  // making something new.
  EXPECT_THROW(resources.get<Texture>("paint"), Qel::type_mismatch);
}

TEST_F(CollectionFile, ABlockWithoutTypeStoresNothing) {
  for (const char *keyword : {"light", "material", "scene", "texture"}) {
    const std::string text = std::string("\n") + keyword + " \"bare\" { };";
    EXPECT_EQ(error_of([&] { load(text); }), "items.qdc:2: std::logic_error (no store function)") << keyword;
    EXPECT_EQ(resources.find_item("bare", nullptr), nullptr) << keyword;
  }
}

// The second object is destroyed with its loader; the sanitizer build sees a leak.
TEST_F(CollectionFile, ASecondDefinitionOfANameFailsAndTheFirstStays) {
  for (const char *keyword : {"light", "material", "scene", "texture"}) {
    Resources fresh;
    Resources::Loader loader(fresh);
    // Picks a type that is valid for each keyword; "texture" falls through to "cube".
    const std::string kinds = std::string(keyword) == "light"      ? "point"
                              : std::string(keyword) == "material" ? "unlit"
                              : std::string(keyword) == "scene"    ? "simple"
                                                                   : "cube";
    const std::string block = std::string(keyword) + " \"twice\" { type " + kinds + "; };\n";
    load_text(loader, block, "items.qdc");
    const Qel::Variant *first = fresh.find_item("twice", nullptr);
    ASSERT_NE(first, nullptr) << keyword;
    const std::string error = error_of([&] { load_text(loader, block, "items.qdc"); });
    EXPECT_EQ(error, "items.qdc:1: Qel::key_error (\"twice\")") << keyword;
    // The failed second definition leaves the first item in place, at the same address.
    EXPECT_EQ(fresh.find_item("twice", nullptr), first) << keyword;
  }
}

// Built-in library files with a leading underscore stay unmanaged. An inline texture named "_sky"
// is still handed to the manager, so the underscore rule does not apply to blocks in a collection
// file.
TEST_F(CollectionFile, AnInlineTextureGoesToTheManagerWhateverItsName) {
  ResourceManager manager;
  Resources managed;
  managed.set_resource_manager(&manager);
  Resources::Loader loader(managed);
  load_text(loader, "texture \"_sky\" { type cube; storage RGBA8 4; };", "items.qdc");
  TextureCube &sky = managed.get<TextureCube>("_sky");
  EXPECT_EQ(sky.get_manager(), &manager);
  EXPECT_EQ(manager.get_managed_resource(sky).resource, &sky);
}

// The technique file refers to a shader by the name "flat.glsl.shader", a program built from the
// module "flat.glsl". The program the method uses must be the very one stored under that name.
TEST_F(CollectionFile, TechniquesAreReadByTheirSuffix) {
  Qel::DataFile::BuiltinSource files;
  files.add_file("flat.glsl", flat_module);
  files.add_file("lit.tech", "method \"shadow\" { shader \"flat.glsl.shader\"; };\n");
  Resources fresh;
  fresh.add_source(files);
  Technique &technique = fresh.get<Technique>("lit.tech");
  EXPECT_EQ(technique.get_method(Tag("shadow")).get_shader_program(), &fresh.get<Program>("flat.glsl.shader"));
}

}  // namespace collection_file_test
}  // namespace
