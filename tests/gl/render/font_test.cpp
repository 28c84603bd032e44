// Fonts: measuring strings and laying them out as quads, read back from a mesh builder.
// The expected numbers are worked out by hand from the glyphs of
// tests/fixtures/make-font.py: A and V advance 0.6 with the quad 0.05 right of the pen,
// f 0.3, i 0.25, the ligature "fi" (200) 0.55, e-acute (233) 0.4; kerning A V -0.1 and
// f i -0.05.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/except.h"
#include "gl/core/mesh_builder.h"
#include "gl/render/font.h"
#include "strings/utf8.h"
#include "tests/gl/render/font_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace font_test {

namespace GL = Qel::GL;
using QelTest::font_fixture;
using QelTest::text_vertices;
using QelTest::TextVertex;

namespace {

class FontTest: public QelTest::GLTest {
protected:
  const GL::Font &font() { return font_fixture().font; }
};

GL::VertexFormat text_format() { return (GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2); }

// The string's quads through a builder on a fresh mesh.
GL::Mesh build(const GL::Font &font, const std::string &text) {
  GL::Mesh mesh(text_format());
  GL::MeshBuilder builder(mesh);
  Qel::StringCodec::Utf8::Decoder decoder;
  font.build_string(text, decoder, builder);
  return mesh;
}

float width_of(const GL::Font &font, const std::string &text) {
  Qel::StringCodec::Utf8::Decoder decoder;
  return font.get_string_width(text, decoder);
}

std::vector<unsigned> indices_of(const GL::Batch &batch) {
  std::vector<unsigned> out;
  for (unsigned i = 0; i < batch.size(); ++i)
    out.push_back(batch.get_index(i));
  return out;
}

void expect_vertices(const std::vector<TextVertex> &got, const std::vector<TextVertex> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(got[i][c], want[i][c], 1e-6) << what << ", vertex " << i << ", component " << c;
}

}  // namespace

TEST_F(FontTest, StringWidthAddsAdvancesAndKerningOfNeighboursWithGlyphs) {
  const struct {
    const char *text;
    float width;
  } cases[] = {
      {"", 0},
      {"A", 0.6f},              // the first of the two definitions of 65
      {"AV", 1.1f},             // 0.6 - 0.1 + 0.6
      {"VA", 1.2f},             // no kerning for (V, A)
      {"A?V", 1.2f},            // '?' has no glyph: adds nothing and drops the kerning
      {"fi", 0.5f},             // 0.3 - 0.05 + 0.25: no ligature in the width
      {"A\xc3\xa9", 1.0f},      // A e-acute, decoded from UTF-8: 0.6 + 0.4
      {"??", 0},
  };
  for (const auto &c: cases)
    EXPECT_NEAR(width_of(font(), c.text), c.width, 1e-6) << c.text;
}

TEST_F(FontTest, GlyphAdvanceAddsTheKerningOfThePair) {
  GL::Font font = font_fixture().font;
  // A kerning whose left code has no glyph is never consulted.
  font.set_kerning('?', 'V', 1);
  const struct {
    unsigned code, next;
    float advance;
  } cases[] = {
      {'A', 'V', 0.5f}, {'A', 0, 0.6f}, {'V', 'A', 0.6f}, {'f', 'i', 0.25f}, {'?', 'V', 0}, {'?', 0, 0},
  };
  for (const auto &c: cases)
    EXPECT_NEAR(font.get_glyph_advance(c.code, c.next), c.advance, 1e-6) << c.code << " " << c.next;
  // set_kerning replaces.
  font.set_kerning('A', 'V', -0.2f);
  EXPECT_NEAR(font.get_glyph_advance('A', 'V'), 0.4f, 1e-6);
}

TEST_F(FontTest, QuadsSitAtThePenMovedByKernedAdvances) {
  // Per quad: its glyph, told by the left texture coordinate, and the x of its lower-left
  // corner (pen + offset x).
  const struct {
    const char *text;
    std::vector<std::pair<float, float>> quads;
  } cases[] = {
      {"A", {{0, 0.05f}}},
      {"AV", {{0, 0.05f}, {0.125f, 0.55f}}},      // V's pen at 0.6 - 0.1
      {"A?V", {{0, 0.05f}, {0.125f, 0.55f}}},     // as "AV", kerned
      {"VA", {{0.125f, 0.05f}, {0, 0.65f}}},
      {"fi", {{0.5f, 0}}},                        // one quad: the ligature
      {"Afi", {{0, 0.05f}, {0.5f, 0.6f}}},
      {"ffi", {{0.25f, 0}, {0.5f, 0.3f}}},        // f, then f i joined
      {"fii", {{0.5f, 0}, {0.375f, 0.55f}}},      // the ligature joins nothing more
      {"A\xc3\xa9", {{0, 0.05f}, {0.75f, 0.6f}}},
      {"?", {}},
      {"", {}},
  };
  for (const auto &c: cases) {
    const std::vector<TextVertex> v = text_vertices(build(font(), c.text));
    ASSERT_EQ(v.size(), c.quads.size() * 4) << c.text;
    for (std::size_t q = 0; q < c.quads.size(); ++q) {
      EXPECT_NEAR(v[q * 4 + 1][0], c.quads[q].first, 1e-6) << c.text << ", quad " << q;
      EXPECT_NEAR(v[q * 4 + 1][2], c.quads[q].second, 1e-6) << c.text << ", quad " << q;
    }
  }
}

TEST_F(FontTest, QuadCornersGoTopLeftBottomLeftTopRightBottomRight) {
  // {s, t, x, y} from the glyph's texcoords, size and offset.
  expect_vertices(text_vertices(build(font(), "A")),
                  {{0, 1, 0.05f, 0.875f}, {0, 0.125f, 0.05f, 0}, {0.125f, 1, 0.55f, 0.875f}, {0.125f, 0.125f, 0.55f, 0}},
                  "A");
  expect_vertices(text_vertices(build(font(), "\xc3\xa9")),
                  {{0.75f, 1, 0, 0.75f}, {0.75f, 0, 0, -0.25f}, {0.875f, 1, 0.5f, 0.75f}, {0.875f, 0, 0.5f, -0.25f}},
                  "e-acute");
}

TEST_F(FontTest, ConsecutiveGlyphsEndInOneJoinedStripBatch) {
  const GL::Mesh mesh = build(font(), "AVfi");
  EXPECT_EQ(mesh.get_n_vertices(), 12u);
  ASSERT_EQ(mesh.get_batches().size(), 1u);
  const GL::Batch &batch = mesh.get_batches()[0];
  EXPECT_EQ(batch.get_type(), GL::TRIANGLE_STRIP);
  // Whatever joins them between, each quad's strip is there in corner order.
  const std::vector<unsigned> indices = indices_of(batch);
  ASSERT_GE(indices.size(), 12u);
  EXPECT_EQ(std::vector<unsigned>(indices.begin(), indices.begin() + 4), (std::vector<unsigned>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<unsigned>(indices.end() - 4, indices.end()), (std::vector<unsigned>{8, 9, 10, 11}));
}

TEST_F(FontTest, EmptyStringGivesNoQuadsAndNoWidth) {
  const GL::Mesh mesh = build(font(), "");
  EXPECT_EQ(mesh.get_n_vertices(), 0u);
  EXPECT_TRUE(mesh.get_batches().empty());
  EXPECT_EQ(width_of(font(), ""), 0);
}

TEST_F(FontTest, BuilderMatrixIsRestoredAlsoWhenTheDecoderThrows) {
  GL::Mesh mesh(text_format());
  GL::MeshBuilder builder(mesh);
  builder.matrix = GL::Matrix::translation({3, 4, 0});
  const GL::Matrix before = builder.matrix;
  Qel::StringCodec::Utf8::Decoder decoder;
  font().build_string("AV", decoder, builder);
  EXPECT_EQ(builder.matrix, before);
  // The pen has moved past A and V when the bad byte is read.
  EXPECT_THROW(font().build_string("AVA\xff", decoder, builder), Qel::StringCodec::invalid_sequence);
  EXPECT_EQ(builder.matrix, before);
  // Four quads placed through the matrix: "AV", then A and V before the error.
  const std::vector<TextVertex> v = text_vertices(mesh);
  ASSERT_EQ(v.size(), 16u);
  EXPECT_NEAR(v[1][2], 3.05f, 1e-6);
  EXPECT_NEAR(v[1][3], 4, 1e-6);
  EXPECT_NEAR(v[13][2], 3.55f, 1e-6);
}

TEST_F(FontTest, AddGlyphRefusesAPresentCode) {
  GL::Font font = font_fixture().font;
  GL::Font::Glyph glyph;
  glyph.code = 'A';
  glyph.advance = 5;
  EXPECT_THROW(font.add_glyph(glyph), Qel::key_error);
  EXPECT_NEAR(font.get_glyph_advance('A', 0), 0.6f, 1e-6);
  glyph.code = '?';
  font.add_glyph(glyph);
  EXPECT_NEAR(font.get_glyph_advance('?', 0), 5, 1e-6);
}

}  // namespace font_test
}  // namespace
