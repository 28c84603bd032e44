// Greetings: the dots' cells, the outlines, the layout of a text, the crawl and wobble, the
// slides, and the random orders against tests/production/mt19937_reference.py.
#include "demoscene/stage.h"
#include "io/except.h"
#include "production/greetings.h"
#include "tests/production/production_data_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace greetings_test {

namespace {

constexpr float pi = 3.14159265f;

// A of outline length 10, B of 30, C a single point (length 0), and a second A that the
// first keeps out.
const char *const letters_text =
    "letter 65 { point -3 0; point 3 8; };\n"
    "letter 66 { point 0 0; point 0 30; };\n"
    "letter 67 { point 1 1; };\n"
    "letter 65 { point 0 0; point 0 99; };\n";

// Exposes the greetings and a plain int, so the loader test can name one thing of the right type
// and one of the wrong type. The stage draws nothing.
struct GreetingsStage : Qel::DemoScene::Stage {
  Greetings &greetings;
  explicit GreetingsStage(Greetings &g) : greetings(g) {}
  void add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) override {
    things[prefix + "greetings"] = &greetings;
    things[prefix + "other"] = &other;
  }
  std::unique_ptr<Qel::GL::Renderable> create_pipeline(Qel::GL::View &) override { return nullptr; }
  int other = 0;
};

struct GreetingsTest : ::testing::Test {
  QelTest::DataDemo data;
  std::unique_ptr<Greetings> greetings;

  // The letters file has to exist before Greetings is built, because its constructor reads it.
  GreetingsTest() {
    data.write("greets_letters.txt", letters_text);
    greetings = std::make_unique<Greetings>(data.screen, data.resources);
  }

  // Dots point into this map, so the tests compare against the address of the stored path; at()
  // throws for a letter that has no outline.
  const Greetings::Path *letter(char c) const { return &greetings->letters.at(c); }
};

TEST_F(GreetingsTest, TheDotsAreTheCellsOfRowsFiveToTwentyFourColumnByColumn) {
  const std::vector<Greetings::Dot> &dots = greetings->dots;
  // Rows 5 to 24 of the 40-column grid give 20 × 40 = 800 cells, taken down each column: dot 19 is
  // row 24 (cell 960), and dot 20 starts column 1 (cell 201).
  ASSERT_EQ(dots.size(), 800u);
  EXPECT_EQ(dots[0].cell, 200u);
  EXPECT_EQ(dots[19].cell, 960u);
  EXPECT_EQ(dots[20].cell, 201u);
  EXPECT_EQ(dots[799].cell, 999u);
  for (unsigned i = 0; i < 800; ++i) {
    // Each dot's angle is 0.5625 turns past the previous one, wrapped into a single turn: dot 2
    // sits at 1.125 − 1 = 0.125 turns.
    const double turns = std::fmod(i * 0.5625, 1.0);
    ASSERT_NEAR(dots[i].angle, turns * 2 * 3.141592653589793, 2e-3) << i;
    ASSERT_GE(dots[i].angle, 0.0f) << i;
    ASSERT_LT(dots[i].angle, 2 * pi) << i;
    ASSERT_EQ(dots[i].path, nullptr);
  }
  EXPECT_EQ(greetings->scale, 1.0f);
  EXPECT_EQ(greetings->get_layers(), ScreenState::LAYER_POSITIONS);
}

TEST_F(GreetingsTest, ALettersFirstOutlineStays) {
  EXPECT_EQ(greetings->letters.size(), 3u);
  // A's outline runs from (−3, 0) to (3, 8), a length of √(36 + 64) = 10; the later A, of length
  // 99, is ignored.
  EXPECT_EQ(letter('A')->get_length(), 10.0f);
  EXPECT_EQ(letter('B')->get_length(), 30.0f);
  EXPECT_EQ(letter('C')->get_length(), 0.0f);
}

TEST_F(GreetingsTest, WithoutTheLettersFileThereAreNoGreetings) {
  QelTest::DataDemo empty;
  QelTest::expect_error<Qel::IO::file_not_found>([&] { Greetings g(empty.screen, empty.resources); },
                                                 "greets_letters.txt");
  empty.write("greets_letters.txt", "letter 65 { point 1; };\n");
  // A point with only one coordinate is refused, with the file's name and line in the message.
  EXPECT_NE(QelTest::error_of([&] { Greetings g(empty.screen, empty.resources); }).find("greets_letters.txt:1"),
            std::string::npos);
}

TEST(GreetingsPath, PointsInterpolateAlongTheSegmentsAndClampAtTheEnds) {
  Greetings::Path path;
  EXPECT_EQ(path.get_length(), 0.0f);
  path.append(0, 0);
  path.append(3, 4);
  path.append(3, 10);
  // The segments are 5 and 6 long, giving 11. Distance 7 lies 2 along the second segment, at (3,
  // 6), and distances outside 0 to 11 clamp to the ends.
  EXPECT_EQ(path.get_length(), 11.0f);
  const std::pair<float, std::pair<float, float>> cases[] = {
      {7, {3, 6}}, {-1, {0, 0}}, {20, {3, 10}}, {0, {0, 0}}, {2.5f, {1.5f, 2}}, {5, {3, 4}}, {11, {3, 10}}};
  for (const auto &[d, point] : cases) {
    const Greetings::Vector2 p = path.get_point(d);
    EXPECT_FLOAT_EQ(p.x, point.first) << d;
    EXPECT_FLOAT_EQ(p.y, point.second) << d;
  }
}

struct LayoutCase {
  const char *text;
  std::vector<float> columns;  // of the letters with outlines, in order
  float scale;
};

// Each character takes six columns and the text is centred on column 20, so "ABA" centres on 14,
// 20 and 26. Seven letters would need 42 of the 40 columns, so the scale becomes 40 / 42 while the
// centres stay 6 apart.
TEST_F(GreetingsTest, LettersTakeSixColumnsCentredAndWideTextsAreSqueezed) {
  const LayoutCase cases[] = {
      {"A", {20}, 1},
      {"ABA", {14, 20, 26}, 1},
      {"A B", {14, 26}, 1},
      {"AAAAAAA", {2, 8, 14, 20, 26, 32, 38}, 40.0f / 42},
  };
  for (const LayoutCase &c : cases) {
    greetings->set_text(c.text, 7);
    std::vector<float> columns;
    for (const Greetings::Dot &dot : greetings->dots) {
      EXPECT_EQ(dot.offset.y, 7.0f);
      // A new column is recorded only when offset.x changes, so all of a letter's dots must share
      // one offset.
      if (columns.empty() || columns.back() != dot.offset.x)
        columns.push_back(dot.offset.x);
    }
    EXPECT_EQ(columns, c.columns) << c.text;
    EXPECT_FLOAT_EQ(greetings->scale, c.scale) << c.text;
  }
}

// Dot first + k holds the distance of entry order[k] of the run, the run's fixed shuffle.
void expect_run(const Greetings &greetings, unsigned first, unsigned count, const Greetings::Path *path, float total,
                float laid_out) {
  const std::vector<std::string> order = QelTest::mt19937_reference("order", std::to_string(count));
  ASSERT_EQ(order.size(), count);
  for (unsigned k = 0; k < count; ++k) {
    const Greetings::Dot &dot = greetings.dots[first + k];
    ASSERT_EQ(dot.path, path) << first + k;
    const float j = static_cast<float>(first + std::stoul(order[k]));
    // Dots spread evenly over the whole text's outline at j × total / 800, minus the length of the
    // letters before. For "AB", with total 40, A's 10 / 40 takes 200 dots, and B's distances start
    // 10 back.
    ASSERT_EQ(dot.distance, j * total / 800 - laid_out) << first + k;
    ASSERT_EQ(dot.slide, 0.0f);
  }
}

TEST_F(GreetingsTest, DotsAreSharedByOutlineLengthAndShuffledWithinEachLetter) {
  // Lower case uses the same outlines, so "ab" lays out exactly like "AB".
  for (const char *text : {"AB", "ab"}) {
    SCOPED_TRACE(text);
    greetings->set_text(text, 10);
    expect_run(*greetings, 0, 200, letter('A'), 40, 0);
    expect_run(*greetings, 200, 600, letter('B'), 40, 10);
  }
}

TEST_F(GreetingsTest, OutlinesWithoutLengthTakeNoDots) {
  // Only C: the text has no outline length at all.
  greetings->set_text("C", 10);
  for (const Greetings::Dot &dot : greetings->dots)
    ASSERT_EQ(dot.path, nullptr);
  // C before A: an empty run, then every dot for A.
  greetings->set_text("CA", 10);
  expect_run(*greetings, 0, 800, letter('A'), 10, 0);
  // A character with the top bit set has no outline and takes its columns.
  greetings->set_text("\xC1" "B", 4);
  expect_run(*greetings, 0, 800, letter('B'), 30, 0);
  EXPECT_EQ(greetings->dots[0].offset.x, 23.0f);
}

TEST_F(GreetingsTest, DotsCrawlTwoUnitsABeatAndWobbleOnceABeat) {
  greetings->set_text("B", 0);
  Greetings::Dot &dot = greetings->dots[5];
  dot.distance = 10.5f;
  greetings->dots[6].distance = 29.5f;
  const float angle = dot.angle;
  // In half a beat the distance grows by 1, so 29.5 wraps around B's length of 30 to 0.5, and the
  // angle turns half a turn.
  greetings->tick(3, 0.5f);
  EXPECT_FLOAT_EQ(dot.distance, 11.5f);
  EXPECT_FLOAT_EQ(greetings->dots[6].distance, 0.5f);
  EXPECT_NEAR(dot.angle, std::fmod(angle + pi, 2 * pi), 1e-5);
}

TEST_F(GreetingsTest, FillPositionsPlacesTheUsedDotsCells) {
  greetings->set_text("B", 2);
  for (Greetings::Dot &dot : greetings->dots) {
    dot.distance = 15;
    dot.angle = pi / 2;
    dot.slide = -1;
  }
  greetings->dots[0].angle = 0;
  std::vector<Greetings::Vector3> positions(1000, Greetings::Vector3(-9, -9, -9));
  greetings->fill_positions(positions.data(), positions.size());
  // B's outline runs up the letter's column 20: x = 20 + 0.3 cos(angle) − 1, y = 15 + 2 + 0.3 sin(angle).
  EXPECT_FLOAT_EQ(positions[200].x, 19.3f);
  EXPECT_FLOAT_EQ(positions[200].y, 17.0f);
  // Cell 201 has a dot at angle π / 2, so x = 20 − 1 and y = 17 + 0.3.
  EXPECT_NEAR(positions[201].x, 19.0f, 1e-5);
  EXPECT_FLOAT_EQ(positions[201].y, 17.3f);
  EXPECT_EQ(positions[201].z, 0.0f);
  // Cells of no dot keep their values.
  EXPECT_EQ(positions[199].x, -9.0f);

  // Squeezed about the centre column.
  greetings->set_text("BBBBBBB", 2);
  greetings->dots[0].angle = 0;
  greetings->dots[0].slide = 0;
  greetings->fill_positions(positions.data(), positions.size());
  const Greetings::Dot &dot = greetings->dots[0];
  const float x = greetings->dots[0].offset.x;
  // The squeeze scales about column 20 before the slide is added, so the slide itself is not
  // scaled.
  EXPECT_FLOAT_EQ(positions[200].x, ((x + 0.3f) - 20) * (40.0f / 42) + 20 + dot.slide);
  // A shorter array: only the cells below its count.
  std::vector<Greetings::Vector3> few(250, Greetings::Vector3(-9, -9, -9));
  // Only cells below the array's 250 are written, and cell 200 is one of them.
  greetings->fill_positions(few.data(), few.size());
  EXPECT_NE(few[200].x, -9.0f);
}

TEST_F(GreetingsTest, GreetActionsSlideInHoldAndSlideOut) {
  Greetings::GreetAction greet;
  greet.target = greetings.get();
  greet.text = "AB";
  // The delays follow the reference script's draw for the start beat 12.75, one delay per dot.
  greet.start(12.75f, 8);
  const std::vector<std::string> delays = QelTest::mt19937_reference("delays", "12.75");
  ASSERT_EQ(greet.delays.size(), 800u);
  for (unsigned i = 0; i < 800; ++i)
    ASSERT_EQ(greet.delays[i], std::stof(delays[i])) << i;

  // With every delay at 20, all dots share each step's slide: positive at 0.1, 0 from 0.2 to 0.5,
  // then −12 at 0.85 and −60 at 1.
  greet.delays.assign(800, 20);
  const std::pair<std::pair<float, float>, float> steps[] = {{{0.1f, 0.1f}, 28}, {{0.2f, 0.1f}, 0},
                                                             {{0.3f, 0.1f}, 0},  {{0.5f, 0.2f}, 0},
                                                             {{0.85f, 0.35f}, -12}, {{1, 0}, -60}};
  for (const auto &[call, slide] : steps) {
    greet.interpolate(call.first, call.second);
    for (const Greetings::Dot &dot : greetings->dots)
      ASSERT_FLOAT_EQ(dot.slide, slide) << call.first;
  }
  // The first call past a quarter sets every slide to 0, even of dots without a delay.
  greet.delays.assign(10, 20);
  greet.interpolate(0.1f, 0.1f);
  // Dot 700 has no delay, so the slide-in step leaves it at the −60 from the last step above.
  EXPECT_EQ(greetings->dots[700].slide, -60.0f);
  greet.interpolate(0.26f, 0.16f);
  EXPECT_EQ(greetings->dots[700].slide, 0.0f);
}

TEST_F(GreetingsTest, GreetActionsAreReadWithTheirTarget) {
  GreetingsStage stage(*greetings);
  data.demo.add_stage("main_stage", stage);
  Greetings::GreetAction greet;
  Greetings::GreetAction::Loader loader(greet, data.demo);
  // The target name is "<stage name>.<thing name>", as the stage's add_things registered it.
  QelTest::load_text(loader, "target \"main_stage.greetings\"; text \"hi there\"; base 3;");
  EXPECT_EQ(greet.target, greetings.get());
  EXPECT_EQ(greet.text, "hi there");
  EXPECT_EQ(greet.base, 3.0f);
  EXPECT_NO_THROW(greet.validate());

  Greetings::GreetAction bare;
  // validate checks the target before the text.
  QelTest::expect_error<std::logic_error>([&] { bare.validate(); }, "no greetings");
  bare.target = greetings.get();
  QelTest::expect_error<std::logic_error>([&] { bare.validate(); }, "empty text");
  Greetings::GreetAction::Loader bare_loader(bare, data.demo);
  // The int registered as "other" is refused because it is not a Greetings*.
  EXPECT_NE(QelTest::error_of([&] { QelTest::load_text(bare_loader, "target \"main_stage.other\";"); })
                .find("expected: Greetings*"),
            std::string::npos);
}

}  // namespace

}  // namespace greetings_test
}  // namespace
