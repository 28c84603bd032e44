/*
 * Tests that load textures from datafile text through QelTest::TextureFiles and check either the
 * resulting texture or the error text. A failed load is turned into a string of the form
 * "t.tex:line: exception type (message)" by error_text, so each case pins the statement line that
 * failed. The cases cover the type statement, sRGB and linear images in one texture, where
 * mipmap_levels takes effect, and generated mipmaps checked against the driver's own. They also
 * cover packed containers, inline raw bytes, and file names that need a collection to resolve.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "core/except.h"
#include "datafile/except.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "graphics/image.h"
#include "datafile/parser.h"
#include "io/except.h"
#include "io/memory.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace texture_loader_test {

namespace GL = Qel::GL;
using Bytes = std::vector<std::uint8_t>;
using QelTest::error_text;

namespace {

// Each test gets its own TextureFiles; its load_text parses the text under the name t.tex, as the
// expected error strings show.
class TextureLoaderTest: public QelTest::GLTest {
protected:
  QelTest::TextureFiles files;
};

// Casts the untyped address from GL::get_proc_address to the pointer type F, so the caller must
// name the PFN type that matches the entry point; nothing checks that they agree.
template<typename F>
F entry(const char *name) {
  return reinterpret_cast<F>(GL::get_proc_address(name));
}

}  // namespace

TEST_F(TextureLoaderTest, TypeStatements) {
  struct Case { const char *text; const char *error; };
  const Case cases[] = {
    {"type \\2d;\nstorage RGBA8 4 4;\ntype \\2d;\n", "t.tex:3: std::logic_error (duplicate type statement)"},
    {"type \\2D;\n", "t.tex:1: Qel::key_error (\"2D\")"},
  };
  for (const Case &c: cases)
    EXPECT_EQ(error_text([&] { files.load_text(c.text); }), c.error) << c.text;
  auto t = files.load_text("type \\2d;\nstorage RGBA8 4 2 2;\n");
  auto *flat = dynamic_cast<GL::Texture2D *>(t.get());
  ASSERT_NE(flat, nullptr);
  // Width and height are packed into one number: storage RGBA8 4 2 2 gives 4 * 10 + 2 = 42, and
  // its last argument gives 2 levels.
  EXPECT_EQ(flat->get_width() * 10 + flat->get_height(), 42u);
  EXPECT_EQ(flat->get_levels(), 2u);
}

TEST_F(TextureLoaderTest, LinearImageAfterAnSrgbOne) {
  std::string text =
      "type \\2d;\n"
      "external_image_srgb \"rgb-64x64.png\";\n"
      "external_image \"rgb-64x64.png\";\n";
  EXPECT_EQ(error_text([&] { files.load_text(text); }),
            "t.tex:3: Qel::GL::incompatible_data (Texture2D::storage)");
  auto t = files.load_text("type \\2d;\nexternal_image_srgb \"rgb-64x64.png\";\n");
  EXPECT_EQ(t->get_format(), GL::SRGB8);
  EXPECT_TRUE(t->get_srgb_images());
}

TEST_F(TextureLoaderTest, MipmapLevelsReachOnlyLaterImages) {
  // Given before the image, mipmap_levels 3 limits the storage the image creates to 3 levels.
  auto before = files.load_text("type \\2d;\nmipmap_levels 3;\nexternal_image \"rgb-64x64.png\";\n");
  EXPECT_EQ(before->get_levels(), 3u);
  // Given after the image, it comes too late: the storage already has the full chain for 64, which
  // is 7 levels (64, 32, 16, 8, 4, 2, 1).
  auto after = files.load_text("type \\2d;\nexternal_image \"rgb-64x64.png\";\nmipmap_levels 3;\n");
  EXPECT_EQ(after->get_levels(), 7u);
}

// The twin is made with bare GL calls from the same decoded pixels.
TEST_F(TextureLoaderTest, GeneratedMipmapsEqualTheDriversOwn) {
  auto t = files.load_text("type \\2d;\nexternal_image \"rgb-64x64.png\";\ngenerate_mipmap true;\n");
  // generate_mipmap makes all 7 levels of the 64x64 image sampled, not just level 0.
  EXPECT_EQ(t->get_sampled_levels(), 7u);

  Qel::Graphics::Image picture;
  picture.load_file(QelTest::texture_fixture("rgb-64x64.png"));
  GLuint twin = 0;
  entry<PFNGLCREATETEXTURESPROC>("glCreateTextures")(GL_TEXTURE_2D, 1, &twin);
  entry<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D")(twin, 7, GL_RGB8, 64, 64);
  entry<PFNGLTEXTURESUBIMAGE2DPROC>("glTextureSubImage2D")(twin, 0, 0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE,
                                                             picture.get_pixels());
  entry<PFNGLGENERATETEXTUREMIPMAPPROC>("glGenerateTextureMipmap")(twin);
  // Level 1 of a 64x64 texture is 32x32, with 3 bytes per RGB texel.
  Bytes expected(32 * 32 * 3);
  // Pack alignment 1 makes the readback tightly packed, so it fits the buffer of exactly 32 * 32 *
  // 3 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  entry<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage")(twin, 1, GL_RGB, GL_UNSIGNED_BYTE,
                                                       static_cast<GLsizei>(expected.size()), expected.data());
  glDeleteTextures(1, &twin);
  EXPECT_EQ(QelTest::read_level(*t, 1), expected);
}

TEST_F(TextureLoaderTest, ContainersWrittenByPython) {
  Bytes payload = QelTest::file_bytes(QelTest::texture_fixture("rgba-4x4.bin"));
  // The plain and the zlib-compressed container must both decode to the bytes of rgba-4x4.bin.
  // Only level 0 gets data, so just 1 level is sampled.
  for (const char *file: {"rgba-4x4.qdr", "rgba-4x4-zlib.qdr"}) {
    auto t = files.load_text(std::string("type \\2d;\nstorage RGBA8 4 4;\nexternal_data \"") + file + "\";\n");
    EXPECT_EQ(QelTest::read_level(*t, 0), payload) << file;
    EXPECT_EQ(t->get_sampled_levels(), 1u) << file;
  }
  // A container too short for a 4x4 RGBA8 level is refused by Texture::image at the external_data
  // line.
  EXPECT_EQ(error_text([&] {
    files.load_text("type \\2d;\nstorage RGBA8 4 4;\nexternal_data \"rgba-4x4-short.qdr\";\n");
  }), "t.tex:3: Qel::GL::incompatible_data (Texture::image)");
}

TEST_F(TextureLoaderTest, InlinePixelBytes) {
  // A 2x1 RGBA8 level needs exactly 8 bytes: "abcdefgh" fills it, and 7 bytes are refused.
  auto t = files.load_text("type \\2d;\nstorage RGBA8 2 1 1;\nraw_data \"abcdefgh\";\n");
  EXPECT_EQ(QelTest::read_level(*t, 0), Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
  EXPECT_EQ(error_text([&] { files.load_text("type \\2d;\nstorage RGBA8 2 1 1;\nraw_data \"abcdefg\";\n"); }),
            "t.tex:3: Qel::GL::incompatible_data (Texture::image)");
}

TEST_F(TextureLoaderTest, FilesNeedACollectionThatHasThem) {
  EXPECT_EQ(error_text([&] { files.load_text("type \\2d;\nexternal_image \"missing.png\";\n"); }),
            "t.tex:2: Qel::IO::file_not_found (missing.png)");
  EXPECT_EQ(error_text([&] { files.load_text("type \\2d;\nexternal_data \"missing.qdr\";\n"); }),
            "t.tex:2: Qel::IO::file_not_found (missing.qdr)");
  // A loader made directly on a texture and fed a bare parser over memory has no collection, so it
  // cannot look up even a file that exists. The error names Qel::GL::Texture as the type that
  // needed one.
  GL::Texture2D t;
  GL::Texture2D::Loader loader(t);
  std::string text = "external_image \"rgb-64x64.png\";\n";
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "alone.tex");
  EXPECT_EQ(error_text([&] { loader.load(parser); }), "alone.tex:1: Qel::DataFile::no_collection (Qel::GL::Texture)");
}

}  // namespace texture_loader_test
}  // namespace
