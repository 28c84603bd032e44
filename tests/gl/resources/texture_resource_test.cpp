// Textures as resources: an unmanaged one is always loaded, and the resource-aware
// texture loader hands what it makes to the collection's manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "datafile/except.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_cube.h"
#include "gl/resources/generic_resource_loader.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "datafile/collection.h"
#include "gl/backends/opengl/extensions.h"
#include "tests/gl/resources/scripted_resource_helpers.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace texture_resource_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;

namespace {

// Every test here runs with the shared GL device current and fails on any GL error the driver
// reports during the test or leaves pending at its end.
class TextureResourceTest: public QelTest::GLTest { };

// Generates one texture name and deletes it at once; the failing-type test takes the names between
// two such calls as the ones generated while its read ran.
GLuint next_texture_name() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glDeleteTextures(1, &name);
  return name;
}

// Reads a ".tex" text with the resource-aware loader and stores the texture under name.
void read_texture(Resources &resources, const std::string &name, const std::string &text) {
  // The generic loader picks the texture kind from the text's type statement; store_object then
  // puts the result into resources under name, where the tests find it both as Texture and as its
  // concrete kind.
  Resources::GenericResourceLoader<Texture> loader(resources);
  load_text(loader, text, name);
  loader.store_object(resources, name);
}

}  // namespace

// The async loader's process returns false until it has finished, and the unmanaged texture must
// report loaded after every step. Trace: steps starts at 1, and calls 1 to 3 return false, each
// checking "after step n" and counting up; call 4 returns true, leaving steps at 4.
TEST_F(TextureResourceTest, AnUnmanagedTextureIsLoadedBeforeDuringAndAfterFilling) {
  Resources resources;
  std::unique_ptr<Qel::IO::Seekable> png(resources.open_raw("_placeholder.png"));
  ASSERT_NE(png, nullptr);
  Texture2D texture;
  EXPECT_TRUE(texture.is_loaded());
  std::unique_ptr<Resource::AsyncLoader> loader(texture.load(*png, &resources));
  ASSERT_NE(loader, nullptr);
  int steps = 1;
  while (!loader->process()) {
    EXPECT_TRUE(texture.is_loaded()) << "after step " << steps;
    ++steps;
  }
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(texture.is_loaded());
  EXPECT_GT(texture.get_levels(), 0u);
}

// Behind a manager the texture is only registered, in the UNLOADED state, but the statements of
// the text still act on the object.
TEST_F(TextureResourceTest, WithAManagerTheTextureIsRegisteredUnloaded) {
  ResourceManager manager;
  Resources resources;
  resources.set_resource_manager(&manager);
  read_texture(resources, "wall.tex", "type \\2d;\nstorage RGBA8 4 4;\n");
  Texture2D &texture = resources.get<Texture2D>("wall.tex");
  EXPECT_EQ(&resources.get<Texture>("wall.tex"), &texture);
  EXPECT_EQ(texture.get_manager(), &manager);
  const ManagedResource &record = manager.get_managed_resource(texture);
  EXPECT_EQ(record.resource, &texture);
  EXPECT_EQ(record.state, ManagedResource::UNLOADED);
  EXPECT_FALSE(texture.is_loaded());
  // The storage statement still ran on the managed texture.
  EXPECT_EQ(texture.get_width(), 4u);
}

TEST_F(TextureResourceTest, WithoutAManagerTheTextureStaysUnmanagedAndLoaded) {
  Resources resources;
  read_texture(resources, "sky.tex", "type cube;\nstorage RGBA8 8;\n");
  TextureCube &texture = resources.get<TextureCube>("sky.tex");
  EXPECT_EQ(texture.get_manager(), nullptr);
  EXPECT_TRUE(texture.is_loaded());
}

TEST_F(TextureResourceTest, AFailingTypeStoresAndRegistersNothing) {
  struct Case {
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"type hexagon;\n", "bad.tex:1: Qel::key_error (\"hexagon\")"},
      {"type \\2d;\nstorage RGBA8 4 4;\ntype cube;\n", "bad.tex:3: std::logic_error (duplicate type statement)"},
      {"storage RGBA8 4 4;\ntype \\2d;\n", "bad.tex:1: Qel::DataFile::unknown_keyword (storage)"},
  };
  for (const Case &c: cases) {
    Resources resources;
    // Taken before the read, so that every name the read generates lies in the range [first,
    // last).
    const GLuint first = next_texture_name();
    {
      // Ends before the collection: a record left behind would name a deleted texture.
      ResourceManager manager;
      resources.set_resource_manager(&manager);
      const std::string error = error_of([&] { read_texture(resources, "bad.tex", c.text); });
      EXPECT_EQ(error, c.error) << c.text;
      // A failed read stores no item under the name.
      EXPECT_EQ(resources.find_item("bad.tex", nullptr), nullptr) << c.text;
    }
    const GLuint last = next_texture_name();
    // Any texture made before the error, as in the second case after its storage statement, must
    // have been deleted by the time the manager is gone.
    for (GLuint name = first; name < last; ++name)
      EXPECT_FALSE(glIsTexture(name)) << c.text << ": texture " << name;
  }
}

// A 2D texture under a manager, read from a texture text over a collection of files in
// memory.
class ManagedTextureStatements: public QelTest::GLTest {
protected:
  // The texture is observed under the name "texture", so that observer events read as "loaded
  // texture", "removed texture" and so on.
  ManagedTextureStatements() {
    collection.add_source(source);
    texture.set_manager(&manager);
    observer.names[&texture] = "texture";
    manager.observe_resource(texture, observer);
  }

  void read(const std::string &text) {
    // Giving the loader the collection lets file statements name files of the collection's
    // sources.
    Texture2D::Loader loader(texture, collection);
    load_text(loader, text, "wall.tex");
  }
  std::vector<unsigned char> texels() {
    // std::size_t{} makes the product be computed in size_t; RGBA8 takes four bytes a texel, so a
    // 2 by 1 texture gives 8 bytes.
    std::vector<unsigned char> bytes(std::size_t{texture.get_width()} * texture.get_height() * 4);
    Qel::GL::glGetTextureImage(texture.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes.size()), bytes.data());
    return bytes;
  }

  // Members are destroyed in reverse order: the texture goes before the observer and manager it is
  // registered with, and the collection before its source.
  QelTest::MemorySource source;
  Qel::DataFile::Collection collection;
  ResourceManager manager;
  QelTest::NamingObserver observer;
  Texture2D texture;
};

// For a managed texture each file statement only records the collection and file name as its
// location; no file is opened and the texture gets neither data nor a width.
TEST_F(ManagedTextureStatements, FileStatementsRecordTheFileWithoutOpeningIt) {
  const char *const statements[] = {"external_image \"wall.png\";\n", "external_image_srgb \"wall.png\";\n",
                                    "external_data \"wall.png\";\n"};
  for (const char *statement: statements) {
    read(statement);
    const ResourceLocation *location = manager.get_resource_location(texture);
    ASSERT_NE(location, nullptr) << statement;
    EXPECT_EQ(location->collection, &collection) << statement;
    EXPECT_EQ(location->name, "wall.png") << statement;
    EXPECT_TRUE(source.opened.empty()) << statement;
    EXPECT_FALSE(texture.is_loaded()) << statement;
    EXPECT_EQ(texture.get_width(), 0u) << statement;
  }
}

// In either order, raw_data after a file statement takes the texture out of management and fills
// it: 1 by 1 RGBA8 holds "abcd" as four bytes, and 2 by 1 holds eight.
TEST_F(ManagedTextureStatements, InlineDataTakesTheTextureOutOfManagementAndFillsIt) {
  struct Case {
    const char *text;
    std::vector<unsigned char> texels;
  };
  const Case cases[] = {
      {"storage RGBA8 1 1;\nexternal_image \"wall.png\";\nraw_data \"abcd\";\n", {'a', 'b', 'c', 'd'}},
      {"external_data \"wall.png\";\nstorage RGBA8 2 1;\nraw_data \"abcdefgh\";\n",
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
  };
  for (const Case &c: cases) {
    // A fresh texture for each case leaves the fixture's texture managed.
    Texture2D filled;
    filled.set_manager(&manager);
    Texture2D::Loader loader(filled, collection);
    load_text(loader, c.text, "wall.tex");
    EXPECT_EQ(filled.get_manager(), nullptr) << c.text;
    EXPECT_TRUE(filled.is_loaded()) << c.text;
    std::vector<unsigned char> bytes(c.texels.size());
    Qel::GL::glGetTextureImage(filled.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes.size()), bytes.data());
    EXPECT_EQ(bytes, c.texels) << c.text;
  }
  EXPECT_TRUE(source.opened.empty());
}

// Leaving management shows only as "removed"; no "loaded" event follows the fill.
TEST_F(ManagedTextureStatements, LeavingForInlineDataTellsTheObservers) {
  read("storage RGBA8 1 1;\nraw_data \"wxyz\";\n");
  EXPECT_EQ(observer.events, std::vector<std::string>{"removed texture"});
  EXPECT_EQ(texels(), (std::vector<unsigned char>{'w', 'x', 'y', 'z'}));
}

// Without a collection the file statement throws data_error, even for a managed texture, and no
// location is recorded.
TEST_F(ManagedTextureStatements, FileStatementsNeedACollectionAllTheSame) {
  Texture2D::Loader loader(texture);
  EXPECT_THROW(load_text(loader, "external_image \"wall.png\";\n"), Qel::DataFile::data_error);
  EXPECT_EQ(manager.get_resource_location(texture), nullptr);
}

// With no manager the image is read through the source at once, opening it exactly once; 37 by 23
// is the fixture's size.
TEST_F(ManagedTextureStatements, WithoutAManagerAnImageIsReadAtOnce) {
  source.files["rgb.png"] = QelTest::read_bytes(QelTest::source_dir() + "/tests/fixtures/images/rgb.png");
  Texture2D plain;
  Texture2D::Loader loader(plain, collection);
  load_text(loader, "external_image \"rgb.png\";\n");
  EXPECT_EQ(source.opened["rgb.png"], 1);
  // The size of the fixture.
  EXPECT_EQ(plain.get_width(), 37u);
  EXPECT_EQ(plain.get_height(), 23u);
}

// With background loading off and LOAD_AT_LOCATION set, recording the location loads the texture
// right away. Its texels must match those of a copy loaded directly from the file: 37 × 23 × 4
// bytes.
TEST_F(ManagedTextureStatements, AManagedImageLoadsThroughTheManager) {
  source.files["rgb.png"] = QelTest::read_bytes(QelTest::source_dir() + "/tests/fixtures/images/rgb.png");
  manager.set_background_loading(false);
  manager.set_load_policy(ResourceManager::LOAD_AT_LOCATION);
  read("external_image \"rgb.png\";\n");
  EXPECT_TRUE(texture.is_loaded());
  EXPECT_EQ(texture.get_width(), 37u);
  EXPECT_EQ(observer.events, std::vector<std::string>{"loaded texture"});
  EXPECT_EQ(manager.get_total_data_size(), texture.get_data_size());

  Texture2D plain;
  plain.load_image(QelTest::source_dir() + "/tests/fixtures/images/rgb.png", 0);
  std::vector<unsigned char> expected(std::size_t{37} * 23 * 4);
  Qel::GL::glGetTextureImage(plain.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(expected.size()), expected.data());
  EXPECT_EQ(texels(), expected);
}

// A cube texture with a location gets no loader; a second load_resource throws std::logic_error
// again and leaves the cube unloaded.
TEST_F(ManagedTextureStatements, KindsOtherThan2DHaveNoLoader) {
  source.files["sky.dat"] = "sky";
  manager.set_background_loading(false);
  TextureCube cube;
  cube.set_manager(&manager);
  manager.set_resource_location(cube, collection, "sky.dat");
  EXPECT_EQ(error_of([&] { manager.load_resource(cube); }), "no loader created");
  EXPECT_THROW(manager.load_resource(cube), std::logic_error);
  EXPECT_FALSE(cube.is_loaded());
}

}  // namespace texture_resource_test
}  // namespace
