/*
 * Checks the Resources collection in four areas. The global instance is the first collection made
 * with the flag, and only while that collection lives. Objects added by name come back from get as
 * the added pointer, whether asked for by a base type or by their own type. A built-in placeholder
 * texture is present, and a program is built from a module name with ".shader" appended. Fonts and
 * objects are read by file suffix from the shared builtins, or from statements inline in a
 * collection file, and GL work runs under the GLTest fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "datafile/builtin_source.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

namespace {
namespace resources_test {

using namespace Qel::GL;

namespace {

const char flat_module[] =
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec4 position;\n"
    "void main() { gl_Position = position; }\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";

// Passes only when get_global throws invalid_operation with this message; a normal return is
// recorded as a failure.
void expect_no_global() {
  try {
    Resources::get_global();
    ADD_FAILURE() << "no exception";
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "no global resources");
  }
}

class ResourcesGLTest: public QelTest::GLTest { };

}  // namespace

// A collection made without the flag does not become global.
TEST(ResourcesGlobal, IsUnsetWithoutAFlaggedCollection) {
  expect_no_global();
  Resources unflagged;
  expect_no_global();
}

TEST(ResourcesGlobal, IsTheCollectionMadeWithTheFlag) {
  Resources resources(true);
  EXPECT_EQ(&Resources::get_global(), &resources);
}

TEST(ResourcesGlobal, EndsWithTheCollection) {
  { Resources resources(true); }
  expect_no_global();
}

// Neither an unflagged collection nor a later flagged one clears the global when it ends.
TEST(ResourcesGlobal, StaysWhenAnotherCollectionEnds) {
  Resources global(true);
  { Resources other; }
  { Resources flagged(true); }
  EXPECT_EQ(&Resources::get_global(), &global);
}

// The second flagged collection never takes over, and once the first ends there is no global even
// though the second still lives.
TEST(ResourcesGlobal, ASecondFlaggedCollectionNeverTakesOver) {
  auto first = std::make_unique<Resources>(true);
  Resources second(true);
  EXPECT_EQ(&Resources::get_global(), first.get());
  first.reset();
  expect_no_global();
}

// The raw pointers go to add, and get returns the same address, here through the base type Texture
// for a Texture2D.
TEST_F(ResourcesGLTest, HandsOutAddedTexturesAsTexturesAndSamplers) {
  Resources resources;
  auto *texture = new Texture2D;
  resources.add("_placeholder.png", texture);
  auto *sampler = new Sampler;
  resources.add("_linear_clamp.samp", sampler);
  EXPECT_EQ(&resources.get<Texture>("_placeholder.png"), texture);
  EXPECT_EQ(&resources.get<Sampler>("_linear_clamp.samp"), sampler);
}

// 16 x 16 grey levels g(x XOR y), y counted from the image's first stored row, which
// lands in the texture's last row.
TEST_F(ResourcesGLTest, ThePlaceholderIsTheCheckeredImageOfTheLibrary) {
  // Indexed by x XOR (15 - row); for example row 0, x 0 expects grey[15], which is 0.
  const int grey[16] = {255, 246, 236, 227, 198, 189, 179, 170, 85, 76, 66, 57, 28, 19, 9, 0};
  Resources resources;
  const Texture2D &placeholder = resources.get<Texture2D>("_placeholder.png");
  EXPECT_EQ(placeholder.get_width(), 16u);
  EXPECT_EQ(placeholder.get_height(), 16u);
  std::vector<unsigned char> texels(16 * 16 * 3);
  // Tight packing matches the index arithmetic (row * 16 + x) * 3 used below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer size, 768 bytes, bounds the read.
  Qel::GL::glGetTextureImage(placeholder.get_id(), 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                             texels.data());
  // off counts every mismatch, but only the first five are reported, so a wrong image does not
  // flood the output.
  int off = 0;
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c)
        if (texels[(row * 16 + x) * 3 + c] != grey[x ^ (15 - row)] && ++off <= 5)
          ADD_FAILURE() << "texel " << x << "," << row << " channel " << c << ": "
                        << int(texels[(row * 16 + x) * 3 + c]) << ", expected " << grey[x ^ (15 - row)];
  EXPECT_EQ(off, 0);
}

// The module goes into the shared builtins before the collection is made; a second get returns the
// same linked program.
TEST_F(ResourcesGLTest, MakesAProgramOfAModuleNameWithShaderAppended) {
  Resources::get_builtins().add_file("resources_test_flat.glsl", flat_module);
  Resources resources;
  Program &program = resources.get<Program>("resources_test_flat.glsl.shader");
  EXPECT_TRUE(program.is_linked());
  EXPECT_EQ(&resources.get<Program>("resources_test_flat.glsl.shader"), &program);
}

// find gives null both for a ".shader" name that is not a module name plus suffix and for an
// absent module.
TEST_F(ResourcesGLTest, MakesNoProgramOfOtherNames) {
  Resources resources;
  EXPECT_EQ(resources.find<Program>("_material_0123456789abcdef.shader"), nullptr);
  EXPECT_EQ(resources.find<Program>("missing.glsl.shader"), nullptr);
}

// The ".font" suffix chooses the font reader; a second get gives the same object, and an absent
// file gives null.
TEST(ResourcesFonts, ReadsAFontFileByItsSuffix) {
  Resources::get_builtins().add_file("resources_test.font", "ascent 0.75;\nglyph 65 { advance 0.6; };\n");
  Resources resources;
  Font &font = resources.get<Font>("resources_test.font");
  EXPECT_EQ(font.get_ascent(), 0.75f);
  EXPECT_EQ(font.get_glyph_advance('A', 0), 0.6f);
  EXPECT_EQ(&resources.get<Font>("resources_test.font"), &font);
  EXPECT_EQ(resources.find<Font>("missing.font"), nullptr);
}

// A named "font" statement in a collection file registers the font under that name.
TEST(ResourcesFonts, ReadsAFontInlineInACollectionFile) {
  Resources resources;
  Qel::DataFile::Collection::Loader loader(resources);
  QelTest::load_text(loader, "font \"ui\" { descent 0.25; glyph 66 { advance 0.5; }; };", "ui.qdc");
  Font &font = resources.get<Font>("ui");
  EXPECT_EQ(font.get_descent(), 0.25f);
  EXPECT_EQ(font.get_glyph_advance('B', 0), 0.5f);
}

// The radius is the fourth number of the hint, so 4 from the file and 5 from the inline statement.
TEST(ResourcesObjects, ReadsObjectsByTheirSuffixAndInline) {
  Resources::get_builtins().add_file("resources_test.object", "bounding_sphere_hint 1 2 3 4;\n");
  Resources resources;
  const Object &object = resources.get<Object>("resources_test.object");
  EXPECT_EQ(object.get_bounding_sphere()->get_radius(), 4);
  Qel::DataFile::Collection::Loader loader(resources);
  QelTest::load_text(loader, "object \"screen\" { bounding_sphere_hint 0 0 0 5; };", "objects.qdc");
  EXPECT_EQ(resources.get<Object>("screen").get_bounding_sphere()->get_radius(), 5);
}

}  // namespace resources_test
}  // namespace
