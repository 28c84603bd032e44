// Textures as resources: an unmanaged one is always loaded, and the resource-aware
// texture loader hands what it makes to the collection's manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/except.h"
#include "datafile/except.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_cube.h"
#include "gl/resources/generic_resource_loader.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;

namespace {

class TextureResourceTest: public QelTest::GLTest { };

GLuint next_texture_name() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glDeleteTextures(1, &name);
  return name;
}

// Reads a ".tex" text with the resource-aware loader and stores the texture under name.
void read_texture(Resources &resources, const std::string &name, const std::string &text) {
  Resources::GenericResourceLoader<Texture> loader(resources);
  load_text(loader, text, name);
  loader.store_object(resources, name);
}

}  // namespace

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
    const GLuint first = next_texture_name();
    {
      // Ends before the collection: a record left behind would name a deleted texture.
      ResourceManager manager;
      resources.set_resource_manager(&manager);
      const std::string error = error_of([&] { read_texture(resources, "bad.tex", c.text); });
      EXPECT_EQ(error, c.error) << c.text;
      EXPECT_EQ(resources.find_item("bad.tex", nullptr), nullptr) << c.text;
    }
    const GLuint last = next_texture_name();
    for (GLuint name = first; name < last; ++name)
      EXPECT_FALSE(glIsTexture(name)) << c.text << ": texture " << name;
  }
}
