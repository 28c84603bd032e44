// Text meshes: the glyph quads of a string, aligned around the origin. Expected positions
// are worked out by hand from the fixture font (tests/fixtures/make-font.py): "AV" is 1.1
// wide, A's quad starts 0.05 right of its pen and V's pen is 0.5 right of A's; glyph
// bottoms lie on the baseline; ascent 0.8, descent 0.2, cap height 0.7.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/render/text.h"
#include "strings/utf8.h"
#include "tests/gl/render/font_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace text_test {

namespace GL = Qel::GL;
using QelTest::font_fixture;
using QelTest::text_vertices;
using QelTest::TextVertex;

namespace {

class TextTest: public QelTest::GLTest {
protected:
  void set(GL::Text &text, const std::string &s) {
    Qel::StringCodec::Utf8::Decoder decoder;
    text.set_text(s, decoder);
  }
};

// The lower-left corners of the quads, as (x, y).
std::vector<std::pair<float, float>> corners(const GL::Text &text) {
  std::vector<std::pair<float, float>> out;
  const std::vector<TextVertex> v = text_vertices(text.get_mesh());
  for (std::size_t i = 1; i < v.size(); i += 4)
    out.emplace_back(v[i][2], v[i][3]);
  return out;
}

void expect_corners(const GL::Text &text, const std::vector<std::pair<float, float>> &want, const char *what) {
  const auto got = corners(text);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << what << ", quad " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << what << ", quad " << i;
  }
}

// Every vertex of `after` is the one of `before` moved by (dx, dy), texture coordinates kept.
void expect_moved(const std::vector<TextVertex> &before, const std::vector<TextVertex> &after, float dx, float dy) {
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i][0], before[i][0]) << i;
    EXPECT_EQ(after[i][1], before[i][1]) << i;
    EXPECT_NEAR(after[i][2], before[i][2] + dx, 1e-6) << i;
    EXPECT_NEAR(after[i][3], before[i][3] + dy, 1e-6) << i;
  }
}

}  // namespace

TEST_F(TextTest, NewTextIsEmptyAndLeftOnTheBaseline) {
  GL::Text text(font_fixture().font);
  EXPECT_EQ(text.get_width(), 0);
  EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
  EXPECT_EQ(text.get_mesh().get_vertices().get_format(), (GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2));
  set(text, "AV");
  EXPECT_NEAR(text.get_width(), 1.1f, 1e-6);
  expect_corners(text, {{0.05f, 0}, {0.55f, 0}}, "left, baseline");
  ASSERT_EQ(text.get_mesh().get_batches().size(), 1u);
  EXPECT_EQ(text.get_mesh().get_batches()[0].get_type(), GL::TRIANGLE_STRIP);
}

TEST_F(TextTest, AlignmentPlacesTheTextAroundTheOrigin) {
  // Each case sets the alignment first and the text afterwards.
  const struct {
    GL::Text::HorizontalAlign h;
    GL::Text::VerticalAlign v;
    std::vector<std::pair<float, float>> corners;
  } cases[] = {
      // Pen from -1.1; V's pen at -0.6 advances to 0.
      {GL::Text::RIGHT, GL::Text::BASELINE, {{-1.05f, 0}, {-0.55f, 0}}},
      {GL::Text::CENTER, GL::Text::BASELINE, {{-0.5f, 0}, {0, 0}}},
      {GL::Text::LEFT, GL::Text::ASCENT, {{0.05f, -0.8f}, {0.55f, -0.8f}}},
      {GL::Text::LEFT, GL::Text::DESCENT, {{0.05f, 0.2f}, {0.55f, 0.2f}}},
      {GL::Text::LEFT, GL::Text::MIDLINE, {{0.05f, -0.35f}, {0.55f, -0.35f}}},
  };
  for (const auto &c: cases) {
    GL::Text text(font_fixture().font);
    text.set_alignment(c.h, c.v);
    set(text, "AV");
    expect_corners(text, c.corners, "set before the text");
  }
}

TEST_F(TextTest, ChangingTheAlignmentMovesTheVertices) {
  GL::Text text(font_fixture().font);
  set(text, "AV");
  text.set_alignment(GL::Text::RIGHT, GL::Text::BASELINE);
  expect_corners(text, {{-1.05f, 0}, {-0.55f, 0}}, "right");

  std::vector<TextVertex> before = text_vertices(text.get_mesh());
  text.set_alignment(GL::Text::CENTER, GL::Text::BASELINE);
  expect_moved(before, text_vertices(text.get_mesh()), 0.55f, 0);

  before = text_vertices(text.get_mesh());
  text.set_alignment(GL::Text::CENTER, GL::Text::ASCENT);
  expect_moved(before, text_vertices(text.get_mesh()), 0, -0.8f);

  before = text_vertices(text.get_mesh());
  text.set_alignment(GL::Text::CENTER, GL::Text::DESCENT);
  expect_moved(before, text_vertices(text.get_mesh()), 0, 1.0f);

  // The current values change nothing.
  before = text_vertices(text.get_mesh());
  text.set_alignment(GL::Text::CENTER, GL::Text::DESCENT);
  EXPECT_EQ(text_vertices(text.get_mesh()), before);
  EXPECT_NEAR(text.get_width(), 1.1f, 1e-6);
}

TEST_F(TextTest, AlignmentOutOfRangeChangesNothing) {
  GL::Text text(font_fixture().font);
  text.set_alignment(GL::Text::RIGHT, GL::Text::ASCENT);
  set(text, "AV");
  const std::vector<TextVertex> before = text_vertices(text.get_mesh());
  const struct {
    unsigned h, v;
  } cases[] = {{3, 1}, {0, 4}, {2, 4}, {7, 0}};
  for (const auto &c: cases) {
    try {
      text.set_alignment(static_cast<GL::Text::HorizontalAlign>(c.h), static_cast<GL::Text::VerticalAlign>(c.v));
      ADD_FAILURE() << c.h << " " << c.v << ": no exception";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Text::set_alignment");
    }
    EXPECT_EQ(text_vertices(text.get_mesh()), before) << c.h << " " << c.v;
  }
  // The stored alignment is the old one: a new text is built with it.
  set(text, "AV");
  expect_corners(text, {{-1.05f, -0.8f}, {-0.55f, -0.8f}}, "right, ascent");
}

TEST_F(TextTest, RejectedBytesAndClearLeaveAnEmptyText) {
  GL::Text text(font_fixture().font);
  set(text, "AV");
  EXPECT_THROW(set(text, "A\xff"), Qel::StringCodec::invalid_sequence);
  EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
  EXPECT_EQ(text.get_width(), 0);

  set(text, "AV");
  text.clear();
  EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
  EXPECT_TRUE(text.get_mesh().get_batches().empty());
  EXPECT_EQ(text.get_width(), 0);

  set(text, "");
  EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
  EXPECT_EQ(text.get_width(), 0);
}

}  // namespace text_test
}  // namespace
