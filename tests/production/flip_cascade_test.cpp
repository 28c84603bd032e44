// Flip cascades and the ending: their orders (the fixed shuffle against
// tests/production/mt19937_reference.py), phases, waves and what their loaders refuse.
#include "production/ending.h"
#include "production/flip_cascade.h"
#include "tests/production/production_data_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {
namespace flip_cascade_test {

namespace {

using Vector3 = Qel::LinAl::Vector<float, 3>;

// Parses the reference script's shuffle of n entries into cell indices. With n = 1000 this covers
// the whole 40 × 25 grid, and both the cascade and the ending are compared against it.
std::vector<std::uint16_t> reference_order(unsigned n) {
  std::vector<std::uint16_t> order;
  for (const std::string &value : QelTest::mt19937_reference("order", std::to_string(n)))
    order.push_back(static_cast<std::uint16_t>(std::stoul(value)));
  return order;
}

// The first six entries of that shuffle, written as literal numbers, so that the check does not
// rest only on the script's output.
const std::vector<std::uint16_t> shuffled_start = {612, 754, 22, 963, 584, 226};

struct CascadeTest : ::testing::Test {
  QelTest::DataDemo data;
  FlipCascade cascade;

  CascadeTest() { cascade.screen = &data.screen; }

  // Returns the loader's error text, or "no error". Settings persist on cascade, so the later
  // empty-bounds read in the first test still runs with randomized true.
  std::string read(const std::string &text) {
    return QelTest::error_of([&] {
      FlipCascade::Loader loader(cascade, data.demo);
      QelTest::load_text(loader, text);
    });
  }
};

TEST_F(CascadeTest, TheOrderRunsRowByRowOverTheBoundsOrInTheFixedShuffle) {
  cascade.start(0, 4);
  EXPECT_EQ(cascade.order, reference_order(1000));
  EXPECT_TRUE(std::equal(shuffled_start.begin(), shuffled_start.end(), cascade.order.begin()));
  // The same at every start.
  cascade.start(8, 4);
  EXPECT_EQ(cascade.order, reference_order(1000));

  ASSERT_EQ(read("randomized false;"), "no error");
  cascade.start(0, 4);
  std::vector<std::uint16_t> reading(1000);
  std::iota(reading.begin(), reading.end(), std::uint16_t(0));
  EXPECT_EQ(cascade.order, reading);

  ASSERT_EQ(read("bounds 10 5 12 6;"), "no error");
  cascade.start(0, 4);
  // The bounds are columns 10 to 12 and rows 5 to 6 inclusive, read row by row: 5 × 40 + 10 gives
  // 210 to 212, then 6 × 40 + 10 gives 250 to 252.
  EXPECT_EQ(cascade.order, (std::vector<std::uint16_t>{210, 211, 212, 250, 251, 252}));
  ASSERT_EQ(read("randomized true; bounds 10 5 10 5;"), "no error");
  cascade.start(0, 4);
  EXPECT_EQ(cascade.order, std::vector<std::uint16_t>{210});
  ASSERT_EQ(read("bounds 12 5 10 6;"), "no error");
  cascade.start(0, 4);
  // A left column past the right one still loads, but it selects no cell, so fill_phases writes
  // nothing and every 0.25 stays.
  EXPECT_TRUE(cascade.order.empty());
  std::vector<float> phases(1000, 0.25f);
  cascade.fill_phases(phases.data(), phases.size());
  EXPECT_EQ(phases, std::vector<float>(1000, 0.25f));
}

struct PhaseCase {
  float overlap;
  unsigned entries;
  float value;
  std::vector<float> phases;  // of the first entries
};

// The expected phases fit entry k starting at k·s, with s = (1 − overlap) / entries, and lasting
// overlap + s, clamped to the range 0 to 1. For overlap 0.5 and 4 entries, s = 0.125 and each
// entry lasts 0.625, so at 0.25 entry 1 is 0.125 / 0.625 = 0.2.
TEST_F(CascadeTest, EachEntryFlipsInItsSlotWidenedByTheOverlap) {
  const PhaseCase cases[] = {
      {0, 4, 0.5f, {1, 1, 0, 0}},
      {0, 4, 0.6f, {1, 1, 0.4f, 0}},
      {1, 4, 0.3f, {0.3f, 0.3f, 0.3f, 0.3f}},
      {0.5f, 4, 0.25f, {0.4f, 0.2f, 0, 0}},
  };
  for (const PhaseCase &c : cases) {
    cascade.overlap = c.overlap;
    cascade.randomized = false;
    // A single row of cells with randomized off, so entry i is cell i.
    cascade.bounds = {0, 0, static_cast<int>(c.entries) - 1, 0};
    cascade.start(0, 4);
    cascade.interpolate(c.value, 0);
    for (unsigned i = 0; i < c.entries; ++i)
      EXPECT_NEAR(cascade.get_phase(i), c.phases[i], 1e-6) << c.overlap << " " << c.value << " " << i;
  }
  // The last of 1000 entries starts at 0.4995 and is half-way near 0.75.
  cascade.overlap = 0.5f;
  cascade.bounds = {0, 0, 39, 24};
  cascade.start(0, 4);
  cascade.interpolate(0.4995f, 0);
  EXPECT_NEAR(cascade.get_phase(999), 0, 1e-5);
  // (0.75 − 0.4995) / 0.5005 ≈ 0.5005, which is within the 1e-3 allowed.
  cascade.interpolate(0.75f, 0);
  EXPECT_NEAR(cascade.get_phase(999), 0.5f, 1e-3);
  // At the end every cell has flipped, although the last one's formula rounds below 1.
  cascade.interpolate(1, 0);
  EXPECT_LT((1 - 999 * 0.0005f) / (0.5f + 0.0005f), 1.0f);
  // Exactly 1 is expected, so a value of 1 has to finish every entry rather than leave the
  // formula's rounded result.
  EXPECT_EQ(cascade.get_phase(999), 1.0f);
}

TEST_F(CascadeTest, FillsWriteThePhasesAndPutHalfFlippedCellsHome) {
  ASSERT_EQ(read("reset_positions true; randomized false; bounds 0 0 3 0; overlap 0;"), "no error");
  EXPECT_EQ(cascade.get_layers(), ScreenState::LAYER_PHASES | ScreenState::LAYER_POSITIONS);
  cascade.start(0, 4);
  // With four entries and overlap 0 each slot is 0.25 wide. At 0.375, cell 1 is (0.375 − 0.25) /
  // 0.25 = 0.5, and cell 4 lies outside the bounds, so it keeps 0.25.
  cascade.interpolate(0.375f, 0);
  std::vector<float> phases(1000, 0.25f);
  cascade.fill_phases(phases.data(), phases.size());
  EXPECT_EQ(std::vector<float>(phases.begin(), phases.begin() + 5), (std::vector<float>{1, 0.5f, 0, 0, 0.25f}));
  std::vector<Vector3> positions(1000, Vector3(7, 7, 7));
  // Only two positions are passed, so cells 0 and 1 get their cell centres, with row 0 at y 24.5,
  // and index 2 is left unwritten.
  cascade.fill_positions(positions.data(), 2);
  EXPECT_EQ(positions[0], Vector3(0.5f, 24.5f, 0));
  EXPECT_EQ(positions[1], Vector3(1.5f, 24.5f, 0));
  EXPECT_EQ(positions[2], Vector3(7, 7, 7));
  ASSERT_EQ(read("reset_positions false;"), "no error");
  EXPECT_EQ(cascade.get_layers(), ScreenState::LAYER_PHASES);
}

TEST_F(CascadeTest, BoundsOffTheGridAndOverlapsOutsideZeroToOneAreRefused) {
  // The grid is columns 0 to 39 and rows 0 to 24. 2147483647 is refused like any other
  // out-of-range coordinate, while reversed bounds load, and both ends of the overlap range are
  // allowed.
  const std::pair<const char *, const char *> cases[] = {
      {"bounds -1 0 39 24;", "test.txt:1: std::logic_error (bounds out of range)"},
      {"bounds 0 0 40 24;", "test.txt:1: std::logic_error (bounds out of range)"},
      {"bounds 0 0 39 25;", "test.txt:1: std::logic_error (bounds out of range)"},
      {"bounds 0 -3 39 24;", "test.txt:1: std::logic_error (bounds out of range)"},
      {"bounds 2147483647 0 0 0;", "test.txt:1: std::logic_error (bounds out of range)"},
      {"overlap -0.5;", "test.txt:1: std::logic_error (overlap out of range)"},
      {"overlap 1.5;", "test.txt:1: std::logic_error (overlap out of range)"},
      {"overlap 1;", "no error"},
      {"overlap 0;", "no error"},
      {"bounds 39 24 0 0;", "no error"},
  };
  for (const auto &[text, error] : cases)
    EXPECT_EQ(read(text), error) << text;
}

TEST(Ending, BlanksTheScreenInFiveGrowingWaves) {
  QelTest::DataDemo data;
  Ending ending;
  ending.screen = &data.screen;
  EXPECT_EQ(ending.get_layers(), ScreenState::LAYER_CHARACTERS | ScreenState::LAYER_PHASES);
  ending.start(20, 4);
  EXPECT_EQ(ending.order, reference_order(1000));
  EXPECT_TRUE(std::equal(shuffled_start.begin(), shuffled_start.end(), ending.order.begin()));

  std::vector<std::uint8_t> codes(1000, 65);
  ending.fill_characters(codes.data(), codes.size());
  EXPECT_EQ(codes, std::vector<std::uint8_t>(1000, 65)) << "before the first tick";

  // Each wave blanks 200 more cells of the shuffle. The samples bracket the waves: 400 by 20.6,
  // 600 by 21.5, 800 by 22 and all 1000 by 22.01.
  const std::pair<float, unsigned> waves[] = {{20, 200},   {20.5f, 200}, {20.6f, 400}, {21, 400},
                                              {21.5f, 600}, {21.66f, 600}, {22, 800},   {22.01f, 1000}};
  for (const auto &[beat, blanked] : waves) {
    ending.tick(beat, 0);
    EXPECT_EQ(ending.count, blanked) << beat;
  }
  // Ticking back to an earlier beat lowers the count again, so count follows the beat instead of
  // accumulating.
  ending.tick(20.6f, 0);
  std::vector<float> phases(1000, 0.25f);
  codes.assign(1000, 65);
  ending.fill_characters(codes.data(), codes.size());
  ending.fill_phases(phases.data(), phases.size());
  for (unsigned i = 0; i < 1000; ++i) {
    const bool blank = i < 400;
    // The first 400 entries of the order hold a space (32) at phase 1; every other cell keeps what
    // it held.
    ASSERT_EQ(codes[ending.order[i]], blank ? 32 : 65) << i;
    ASSERT_EQ(phases[ending.order[i]], blank ? 1.0f : 0.25f) << i;
  }
  // Cells past a shorter array are skipped.
  std::vector<std::uint8_t> few(100, 65);
  ending.fill_characters(few.data(), few.size());
  for (unsigned i = 0; i < 400; ++i) {
    if (ending.order[i] < 100) {
      EXPECT_EQ(few[ending.order[i]], 32);
    }
  }
}

TEST(Ending, BlankedCellsShowASpaceInTheirNextColour) {
  QelTest::DataDemo data;
  Ending ending;
  ending.screen = &data.screen;
  ending.start(0, 4);
  // Three beats is past the last wave, which came 2.01 beats after the start, so every cell is
  // blank once the screen has ticked.
  ending.tick(3, 0);
  data.screen.tick();
  for (const ScreenState::Cell &cell : data.screen.get_cells()) {
    ASSERT_EQ(cell.code, 32u);
    ASSERT_EQ(cell.color, cell.next_color);
    ASSERT_EQ(cell.phase, 0.0f);
  }
}

}  // namespace

}  // namespace flip_cascade_test
}  // namespace
