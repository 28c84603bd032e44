// How the renderer's collection makes what it is asked for: images into 2D textures,
// texture, material, light and scene files into the class they name, modules from their
// source or binary, programs from their module, and what goes to a resource manager.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/except.h"
#include "datafile/builtin_source.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/spirv_module.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/materials/basic_material.h"
#include "gl/materials/light.h"
#include "gl/materials/pbr_material.h"
#include "gl/materials/technique.h"
#include "gl/render/scene.h"
#include "gl/render/camera.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

namespace {
namespace creators_test {

using namespace Qel::GL;
using QelTest::error_of;

namespace {

const char flat_module[] =
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec4 position;\n"
    "void main() { gl_Position = position; }\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";

// The same four corners and triangle strip as the built-in full-screen quad, written in mesh
// data-file syntax.
const char quad_mesh[] =
    "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
    "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

// Reads a whole built-in file by name through open, in 4096-byte chunks, keeping any zero bytes,
// since the text is appended by count.
std::string library_text(const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> io(Resources::get_builtins().open(name));
  std::string text;
  char buffer[4096];
  while (std::size_t n = io->do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

// A collection over data files of the test's own.
class Creators: public QelTest::GLTest {
protected:
  // The test's data source is added at construction. Because resources is the last member, it is
  // built after data and manager and destroyed before them.
  Creators() { resources.add_source(data); }

  // The text must outlive the collection.
  void add_file(const std::string &name, const std::string &text) {
    // Each text lives in its own heap string, so its address does not move when the vector grows.
    // The pointer and size handed to data stay valid for the fixture's life.
    texts.push_back(std::make_unique<std::string>(text));
    // Passing an explicit size keeps binary text such as a PNG whole, even where it holds zero
    // bytes.
    data.add_file(name, texts.back()->data(), texts.back()->size());
  }

  std::vector<std::unique_ptr<std::string>> texts;
  Qel::DataFile::BuiltinSource data;
  // Outlives the items handed to it.
  ResourceManager manager;
  Resources resources{true};
};

class ManagedCreators: public Creators {
protected:
  // From here on, every item the collection chooses to hand over goes to manager.
  ManagedCreators() { resources.set_resource_manager(&manager); }
};

}  // namespace

TEST_F(Creators, AnImageAskedAsAnyTextureClassIsA2DTextureWithItsMipmaps) {
  // Each of the three names below is made once and then kept, so the same image is stored under
  // separate names to test each way of asking.
  const std::string png = library_text("_placeholder.png");
  add_file("a.png", png);
  add_file("b.png", png);
  add_file("c.png", png);
  const Texture2D &asked_2d = resources.get<Texture2D>("a.png");
  // The placeholder is 16 pixels wide (see the managed test below), and the mipmap chain 16, 8, 4,
  // 2, 1 gives 5 levels.
  EXPECT_EQ(asked_2d.get_levels(), 5u);
  EXPECT_EQ(&resources.get<Texture>("b.png"), &resources.get<Texture2D>("b.png"));
  // An image can only be a 2D texture, so asking for it as a cube throws type_mismatch.
  EXPECT_THROW(resources.get<TextureCube>("c.png"), Qel::type_mismatch);
  // The failed cube request leaves "c.png" loadable as a 2D texture with its full mip chain.
  EXPECT_EQ(resources.get<Texture2D>("c.png").get_levels(), 5u);
}

TEST_F(Creators, AFailingImageDecodeStoresNothing) {
  // A valid PNG signature followed by junk, so decoding starts and then fails.
  add_file("broken.png", "\x89PNG\r\n\x1a\n not an image");
  EXPECT_ANY_THROW(resources.get<Texture>("broken.png"));
  // The failed decode leaves no item under the name, so a later request tries again.
  EXPECT_EQ(resources.find_item("broken.png", nullptr), nullptr);
}

TEST_F(Creators, ATextureFileIsTheClassItsTypeNames) {
  // The backslash lets a kind that begins with a digit be written as a bare name.
  add_file("volume.tex", "type \\3d;\nstorage RGBA8 2 2 2;\n");
  add_file("line.tex", "type \\1d;\nstorage RGBA8 4;\n");
  EXPECT_EQ(resources.get<Texture3D>("volume.tex").get_width(), 2u);
  EXPECT_NE(dynamic_cast<Texture1D *>(&resources.get<Texture>("line.tex")), nullptr);
}

TEST_F(Creators, AMissingTextureFileAddsNothingUntilTheEnd) {
  // find returns null for an absent name without throwing or storing anything. get then throws,
  // and the message is just the quoted name.
  EXPECT_EQ(resources.find<Texture>("missing.tex"), nullptr);
  const std::string error = error_of([&] { resources.get<Texture>("missing.tex"); });
  EXPECT_EQ(error, "\"missing.tex\"");
}

TEST_F(Creators, AMissingBinaryModuleIsCompiledFromItsSource) {
  add_file("flat.glsl", flat_module);
  // There is no "flat.spv" data file, so the SPIR-V module is compiled from "flat.glsl".
  Module &module = resources.get<Module>("flat.spv");
  EXPECT_NE(dynamic_cast<SpirVModule *>(&module), nullptr);
  // Compiling from the source does not store the GLSL module under its own name.
  EXPECT_EQ(resources.find_item("flat.glsl", nullptr), nullptr);
  // Asking for the source name afterwards makes a separate GlslModule.
  EXPECT_NE(dynamic_cast<GlslModule *>(&resources.get<Module>("flat.glsl")), nullptr);
}

TEST_F(Creators, AModuleNameOfNoModuleSuffixCannotBeLoaded) {
  add_file("flat.module", flat_module);
  // Only known module suffixes are loadable; ".module" is rejected outright with this message.
  EXPECT_EQ(error_of([&] { resources.get<Module>("flat.module"); }), "this type cannot be loaded");
}

TEST_F(Creators, AProgramNameWithoutAModuleIsAProgramDataFile) {
  add_file("flat.glsl", flat_module);
  add_file("flat.shader", "module \"flat.glsl\";\n");
  const Program &program = resources.get<Program>("flat.shader");
  EXPECT_TRUE(program.is_linked());
  // "flat.shader" is a program data file, which is a different item from the program built
  // directly from the module name "flat.glsl.shader".
  EXPECT_NE(&program, &resources.get<Program>("flat.glsl.shader"));
}

TEST_F(Creators, AMaterialFileIsTheClassItsTypeNames) {
  add_file("shiny.mat", "type pbr;\n");
  const Material &material = resources.get<Material>("shiny.mat");
  EXPECT_EQ(&resources.get<PbrMaterial>("shiny.mat"), &material);
  const std::string error = error_of([&] { resources.get<BasicMaterial>("shiny.mat"); });
  // The mismatch message names the class that was requested.
  EXPECT_NE(error.find("expected: Qel::RefPtr<Qel::GL::BasicMaterial>"), std::string::npos) << error;
}

TEST_F(Creators, AFileWithoutTypeStoresNothing) {
  // Empty files declare no type, so no loader can choose a class for them.
  for (const char *name : {"plain.mat", "plain.light", "plain.scene", "plain.tex"})
    add_file(name, "");
  EXPECT_EQ(error_of([&] { resources.get<Material>("plain.mat"); }), "no store function");
  EXPECT_EQ(error_of([&] { resources.get<Light>("plain.light"); }), "no store function");
  EXPECT_EQ(error_of([&] { resources.get<Scene>("plain.scene"); }), "no store function");
  EXPECT_EQ(error_of([&] { resources.get<Texture>("plain.tex"); }), "no store function");
  for (const char *name : {"plain.mat", "plain.light", "plain.scene", "plain.tex"})
    EXPECT_EQ(resources.find_item(name, nullptr), nullptr) << name;
}

TEST_F(Creators, AMissingNameIsAKeyErrorWithTheName) {
  const std::pair<const char *, std::function<void()>> requests[] = {
      {"missing.mat", [&] { resources.get<Material>("missing.mat"); }},
      {"missing.light", [&] { resources.get<Light>("missing.light"); }},
      {"missing.scene", [&] { resources.get<Scene>("missing.scene"); }},
      {"missing.mesh", [&] { resources.get<Mesh>("missing.mesh"); }},
      {"missing.glsl", [&] { resources.get<Module>("missing.glsl"); }},
      {"missing.spv", [&] { resources.get<Module>("missing.spv"); }},
      {"missing.samp", [&] { resources.get<Sampler>("missing.samp"); }},
      {"missing.png", [&] { resources.get<Texture>("missing.png"); }},
      {"missing.tech", [&] { resources.get<Technique>("missing.tech"); }},
      // A program made of a module names the module it lacks.
      {"missing.glsl", [&] { resources.get<Program>("missing.glsl.shader"); }},
      {"missing.spv", [&] { resources.get<Program>("missing.spv.shader"); }},
  };
  for (const auto &[name, request] : requests) {
    try {
      request();
      ADD_FAILURE() << name << ": no exception";
    } catch (const Qel::key_error &e) {
      EXPECT_EQ(std::string(e.what()), std::string("\"") + name + "\"");
    }
  }
}

TEST_F(Creators, ACollectionFileDefinesAMeshAndADefaultCamera) {
  Resources::Loader loader(resources);
  // The mesh is defined inline in a block, while the camera is given only a name and no block, so
  // it must equal a default-constructed Camera.
  QelTest::load_text(loader, std::string("mesh \"quad.mesh\" {\n") + quad_mesh + "};\ncamera \"eye\";\n", "items.qdc");
  const Mesh &quad = resources.get<Mesh>("quad.mesh");
  EXPECT_EQ(quad.get_n_vertices(), 4u);
  ASSERT_EQ(quad.get_batches().size(), 1u);
  const Camera &eye = resources.get<Camera>("eye");
  const Camera fresh;
  EXPECT_EQ(eye.get_position(), fresh.get_position());
  EXPECT_EQ(eye.get_look_direction(), fresh.get_look_direction());
  EXPECT_EQ(eye.get_field_of_view(), fresh.get_field_of_view());
}

// Built-in names are loaded at once even with a manager set: they have no manager, 4 vertices and
// a width of 16.
TEST_F(ManagedCreators, BuiltInMeshesAndImagesStillLoadAtOnce) {
  const Mesh &quad = resources.get<Mesh>("_fullscreen_quad.mesh");
  EXPECT_EQ(quad.get_manager(), nullptr);
  EXPECT_EQ(quad.get_n_vertices(), 4u);
  const Texture2D &placeholder = resources.get<Texture2D>("_placeholder.png");
  EXPECT_EQ(placeholder.get_manager(), nullptr);
  EXPECT_EQ(placeholder.get_width(), 16u);
}

// Other meshes and images go to the manager with no data loaded yet, so they show 0 vertices and
// width 0. The manager records which collection and name to load each one from.
TEST_F(ManagedCreators, OtherMeshesAndImagesAreHandedOverEmpty) {
  add_file("quad.mesh", quad_mesh);
  add_file("grey.png", library_text("_placeholder.png"));
  const Mesh &quad = resources.get<Mesh>("quad.mesh");
  EXPECT_EQ(quad.get_manager(), &manager);
  EXPECT_EQ(quad.get_n_vertices(), 0u);
  const Texture2D &grey = resources.get<Texture2D>("grey.png");
  EXPECT_EQ(grey.get_manager(), &manager);
  EXPECT_EQ(grey.get_width(), 0u);
  for (const Resource *resource : {static_cast<const Resource *>(&quad), static_cast<const Resource *>(&grey)}) {
    const ResourceLocation *location = manager.get_resource_location(*resource);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->collection, &resources);
  }
  EXPECT_EQ(manager.get_resource_location(quad)->name, "quad.mesh");
  EXPECT_EQ(manager.get_resource_location(grey)->name, "grey.png");
}

// Two identical texture files differ only by the leading underscore, and only the one without it
// is managed.
TEST_F(ManagedCreators, ATextureFileOfABuiltInNameStaysUnmanaged) {
  add_file("_line.tex", "type \\1d;\nstorage RGBA8 4;\n");
  add_file("line.tex", "type \\1d;\nstorage RGBA8 4;\n");
  EXPECT_EQ(resources.get<Texture1D>("_line.tex").get_manager(), nullptr);
  EXPECT_EQ(resources.get<Texture1D>("line.tex").get_manager(), &manager);
}

}  // namespace creators_test
}  // namespace
