// The font's data file: metrics, glyphs, kerning, ligatures and its texture by name or
// defined inline.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "datafile/collection.h"
#include "gl/core/mesh_builder.h"
#include "gl/core/texture_2d.h"
#include "gl/render/font.h"
#include "strings/utf8.h"
#include "tests/gl/render/font_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace font_loader_test {

namespace GL = Qel::GL;
using QelTest::font_fixture;
using QelTest::load_font;

namespace {

class FontLoaderTest: public QelTest::GLTest { };

// Returns the message of whatever the load throws, or "no error" when it succeeds, so tables can
// compare messages as strings.
std::string error_of(const std::string &text, Qel::DataFile::Collection *collection,
                     const std::string &source = "test.font") {
  try {
    load_font(text, collection, source);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

// Inline texture definitions: 2 x 1 RGBA pixels.
const char inline_texture[] = "texture { storage RGBA8 2 1 1; raw_data \"abcdefgh\"; };";

}  // namespace

TEST_F(FontLoaderTest, FixtureFontHasItsMetricsAndTexture) {
  const GL::Font &font = font_fixture().font;
  EXPECT_EQ(font.get_native_size(), 8);
  EXPECT_EQ(font.get_ascent(), 0.8f);
  EXPECT_EQ(font.get_descent(), 0.2f);
  EXPECT_EQ(font.get_cap_height(), 0.7f);
  EXPECT_EQ(font.get_x_height(), 0.5f);
  // The sheet make-font.py drew.
  EXPECT_EQ(font.get_texture().get_width(), 32u);
  EXPECT_EQ(font.get_texture().get_height(), 8u);
  // The font holds the very texture the collection keeps under "glyphs.png", not a copy of it.
  EXPECT_EQ(&font.get_texture(), &font_fixture().collection.get<GL::Texture2D>("glyphs.png"));
}

// With empty text each metric keeps its default, and asking for the texture throws logic_error "No
// texture".
TEST_F(FontLoaderTest, DefaultsHoldWithoutStatements) {
  const GL::Font font = load_font("", nullptr);
  EXPECT_EQ(font.get_native_size(), 1);
  EXPECT_EQ(font.get_ascent(), 1);
  EXPECT_EQ(font.get_descent(), 0);
  EXPECT_EQ(font.get_cap_height(), 1);
  EXPECT_EQ(font.get_x_height(), 0.5f);
  try {
    (void)font.get_texture();
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "No texture");
  }
}

TEST_F(FontLoaderTest, GlyphDefaultsAndStatements) {
  // The first definition of a code wins; the default glyph is a unit square at the pen
  // with the whole texture and advance 1.
  const GL::Font font = load_font("glyph 66 { }; glyph 67 { advance 0.25; }; glyph 67 { advance 3; };", nullptr);
  // Code 66 'B' got no statements, so its advance is the default 1. 'C' keeps 0.25 from its first
  // definition.
  EXPECT_EQ(font.get_glyph_advance('B', 0), 1);
  EXPECT_EQ(font.get_glyph_advance('C', 0), 0.25f);
  GL::Mesh mesh((GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2));
  {
    GL::MeshBuilder builder(mesh);
    Qel::StringCodec::Utf8::Decoder decoder;
    font.build_string("B", decoder, builder);
  }
  // Glyph 66 is the default unit quad at pen 0: top-left {s 0, t 1, x 0, y 1}, then bottom-left,
  // top-right and bottom-right.
  const std::vector<QelTest::TextVertex> want = {{0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 1, 0}};
  EXPECT_EQ(QelTest::text_vertices(mesh), want);
}

TEST_F(FontLoaderTest, LaterKerningAndLigatureStatementsReplace) {
  const GL::Font font = load_font(
      "glyph 65 { advance 1; }; glyph 66 { advance 1; }; glyph 67 { advance 2; }; glyph 68 { advance 4; };"
      "kerning 65 66 -0.5; kerning 65 66 0.25; ligature 65 66 67; ligature 65 66 68;",
      nullptr);
  // Advance 1 plus the second kerning 0.25 gives 1.25, because the later kerning replaced the
  // first one's -0.5.
  EXPECT_EQ(font.get_glyph_advance('A', 'B'), 1.25f);
  GL::Mesh mesh((GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2));
  {
    GL::MeshBuilder builder(mesh);
    Qel::StringCodec::Utf8::Decoder decoder;
    font.build_string("ABA", decoder, builder);
  }
  // D (advance 4) in place of A B, then A at 4.
  const std::vector<QelTest::TextVertex> v = QelTest::text_vertices(mesh);
  // Two quads of four vertices each: D for the pair A B, then the last A.
  ASSERT_EQ(v.size(), 8u);
  // v[5] is vertex 1, the lower-left corner, of the second quad, so its x is the pen after D's
  // advance of 4.
  EXPECT_EQ(v[5][2], 4);
}

TEST_F(FontLoaderTest, InlineTextureJoinsTheCollectionUnderTheFileName) {
  Qel::DataFile::Collection collection;
  const GL::Font font = load_font(inline_texture, &collection, "fonts/small.font");
  // The inline texture is named after the last part of the source name plus ".tex", so
  // "fonts/small.font" gives "small.font.tex".
  const GL::Texture2D &texture = collection.get<GL::Texture2D>("small.font.tex");
  EXPECT_EQ(&font.get_texture(), &texture);
  EXPECT_EQ(texture.get_width(), 2u);
  // A second font of the same file cannot take the name.
  EXPECT_EQ(error_of(inline_texture, &collection, "fonts/small.font"),
            "fonts/small.font:1: Qel::key_error (\"small.font.tex\")");
}

TEST_F(FontLoaderTest, TextureStatementErrors) {
  Qel::DataFile::Collection collection;
  const struct {
    const char *text;
    Qel::DataFile::Collection *collection;
    const char *error;
  } cases[] = {
      {"texture \"glyphs.png\";", nullptr, "test.font:1: Qel::DataFile::no_collection (Qel::GL::Font)"},
      {inline_texture, nullptr, "test.font:1: Qel::DataFile::no_collection (Qel::GL::Font)"},
      {"texture \"missing.png\";", &collection, "test.font:1: Qel::key_error (\"missing.png\")"},
  };
  // Each case's text is named test.font. A texture by name or inline with no collection gives
  // no_collection, and a name the collection lacks gives key_error.
  for (const auto &c: cases)
    EXPECT_EQ(error_of(c.text, c.collection), c.error) << c.text;
}

}  // namespace font_loader_test
}  // namespace
