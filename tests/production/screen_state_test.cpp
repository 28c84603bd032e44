// The screen's cells, the gathering of their layers, the flips and the border fade.
#include "production/screen_state.h"
#include "tests/production/recording_source.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace screen_state_test {

using Cell = ScreenState::Cell;
using QelTest::RecordingSource;
using Strings = std::vector<std::string>;
using Vector3 = Qel::LinAl::Vector<float, 3>;

namespace {

// These asserts pin Cell to a 32-byte record. Position takes three floats from byte 0; code,
// colour, phase and flip are 4-byte fields from byte 12; next_code and next_color are one byte
// each at 28 and 29, leaving 30 and 31 as padding.
static_assert(sizeof(Cell) == 32);
static_assert(offsetof(Cell, position) == 0);
static_assert(offsetof(Cell, code) == 12);
static_assert(offsetof(Cell, color) == 16);
static_assert(offsetof(Cell, phase) == 20);
static_assert(offsetof(Cell, flip) == 24);
static_assert(offsetof(Cell, next_code) == 28);
static_assert(offsetof(Cell, next_color) == 29);

// memcpy reads the 4 bytes in the machine's byte order without assuming their alignment.
float float_at(const unsigned char *bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

std::uint32_t uint_at(const unsigned char *bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

TEST(ScreenCell, IsTheShadersRecordByteForByte) {
  ScreenState screen;
  Cell &cell = screen.get_cells()[41];
  cell.phase = 0.25f;
  cell.flip = 0.5f;
  cell.next_code = 0xAB;
  cell.next_color = 0x0C;
  // Cell 41 starts 41 × 32 bytes into the vector's storage. That holds because sizeof(Cell) == 32
  // leaves no bytes between cells.
  const auto *bytes = reinterpret_cast<const unsigned char *>(screen.get_cells().data()) + 41 * 32;
  // Cell 41: column 1, row 1.
  EXPECT_EQ(float_at(bytes, 0), 1.5f);
  EXPECT_EQ(float_at(bytes, 4), 23.5f);
  EXPECT_EQ(float_at(bytes, 8), 0.0f);
  EXPECT_EQ(uint_at(bytes, 12), 41u);
  // Cell 41's colour starts as 41 mod 16 = 9.
  EXPECT_EQ(uint_at(bytes, 16), 9u);
  EXPECT_EQ(float_at(bytes, 20), 0.25f);
  EXPECT_EQ(float_at(bytes, 24), 0.5f);
  EXPECT_EQ(bytes[28], 0xAB);
  EXPECT_EQ(bytes[29], 0x0C);
  // The padding bytes must stay zero.
  EXPECT_EQ(bytes[30], 0);
  EXPECT_EQ(bytes[31], 0);
}

TEST(ScreenState, StartsWithEveryCellAtHomeShowingItsIndex) {
  ScreenState screen;
  const std::vector<Cell> &cells = screen.get_cells();
  ASSERT_EQ(cells.size(), 1000u);
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 40; ++col) {
      const unsigned i = row * 40 + col;
      const Cell &cell = cells[i];
      // Row 0 is the top, so y runs from 24.5 down to 0.5 while x runs from 0.5 to 39.5.
      EXPECT_EQ(cell.position, Vector3(col + 0.5f, 24.5f - row, 0.0f)) << i;
      // Codes repeat every 256 cells and colours every 16.
      EXPECT_EQ(cell.code, i % 256) << i;
      EXPECT_EQ(cell.color, i % 16) << i;
      EXPECT_EQ(cell.phase, 0.0f) << i;
      EXPECT_EQ(cell.flip, 1.0f) << i;
      EXPECT_EQ(cell.next_code, 0) << i;
      EXPECT_EQ(cell.next_color, 0) << i;
      EXPECT_EQ(cell.padding[0] | cell.padding[1], 0) << i;
    }
  // Spot checks written out: cell 999 is column 39, row 24.
  EXPECT_EQ(cells[999].position, Vector3(39.5f, 0.5f, 0.0f));
  // 999 − 3 × 256 = 231, and 999 − 62 × 16 = 7.
  EXPECT_EQ(cells[999].code, 231u);
  EXPECT_EQ(cells[999].color, 7u);
  EXPECT_TRUE(screen.get_sources().empty());
}

float uniform_value(const ScreenState &screen, const char *name) {
  const Qel::GL::ProgramData &data = screen.get_shader_data();
  const auto *record = data.find_uniform(name);
  // ADD_FAILURE does not stop the test. Returning −1 makes the caller's comparison fail as well.
  if (!record) {
    ADD_FAILURE() << "no uniform " << name;
    return -1;
  }
  float value;
  // Only the first 4 bytes of the uniform's data are read, as one float.
  std::memcpy(&value, data.get_data(*record), 4);
  return value;
}

TEST(ScreenState, PublishesItsBorderGradient) {
  ScreenState screen;
  // Both ends of the gradient start at 1. set_gradient must then change the published uniforms as
  // well as the getters.
  EXPECT_EQ(screen.get_gradient_bottom(), 1.0f);
  EXPECT_EQ(screen.get_gradient_top(), 1.0f);
  EXPECT_EQ(uniform_value(screen, "gradient_bottom"), 1.0f);
  EXPECT_EQ(uniform_value(screen, "gradient_top"), 1.0f);
  screen.set_gradient(0.25f, 0.75f);
  EXPECT_EQ(uniform_value(screen, "gradient_bottom"), 0.25f);
  EXPECT_EQ(uniform_value(screen, "gradient_top"), 0.75f);
}

// Describes one cell across one tick: its starting phase, whether code and colour take next_code
// and next_color, and the phase and flip afterwards, all compared exactly.
struct FlipCase {
  float phase;
  bool switches;
  float phase_after;
  float flip;
};

// From tests/production/flip_reference.py: the C library's cosf of (d × 0.5 in float) ×
// 2π in double, d the wrapped phase.
const FlipCase flip_cases[] = {
    {0.0f, false, 0.0f, 1.0f},
    {0.25f, false, 0.25f, 0.707106769f},
    {0.5f, false, 0.5f, -4.37113883e-08f},
    {0.5000001f, true, 0.5000001f, 4.33125763e-07f},
    {0.75f, true, 0.75f, 0.707106769f},
    {1.0f, true, 0.0f, 1.0f},
    {1.25f, true, 0.25f, 0.707106769f},
    {1.5f, true, 0.5f, -4.37113883e-08f},
    {1.75f, true, 0.75f, 0.707106769f},
    {2.5f, true, 1.5f, -4.37113883e-08f},
    {-0.3f, false, -0.3f, 0.587785244f},
};

TEST(ScreenState, FlipsACellPastHalfAPhaseAndWrapsAWholeOne) {
  ScreenState screen;
  std::vector<Cell> &cells = screen.get_cells();
  const std::size_t n = std::size(flip_cases);
  // Case i goes to cell i, whose code and colour start as i because i stays below 16.
  for (std::size_t i = 0; i < n; ++i) {
    cells[i].phase = flip_cases[i].phase;
    cells[i].next_code = 200;
    cells[i].next_color = 14;
  }
  screen.tick();
  for (std::size_t i = 0; i < n; ++i) {
    const FlipCase &c = flip_cases[i];
    // A switch happens only for a phase strictly above 0.5. A phase of 0.5 keeps its values,
    // 0.5000001 takes the next ones, and a negative phase never switches.
    EXPECT_EQ(cells[i].code, c.switches ? 200u : i) << c.phase;
    EXPECT_EQ(cells[i].color, c.switches ? 14u : i) << c.phase;
    // A phase of 1 or more loses one whole per tick and no more, so 2.5 ends at 1.5.
    EXPECT_EQ(cells[i].phase, c.phase_after) << c.phase;
    EXPECT_EQ(cells[i].flip, c.flip) << c.phase;
  }
}

TEST(ScreenState, APhaseLeftAboveHalfTakesTheNextValuesAgainEachTick) {
  ScreenState screen;
  Cell &cell = screen.get_cells()[0];
  cell.phase = 1.75f;
  cell.next_code = 65;
  screen.tick();
  EXPECT_EQ(cell.code, 65u);
  cell.next_code = 66;
  cell.next_color = 3;
  screen.tick();
  EXPECT_EQ(cell.code, 66u);
  EXPECT_EQ(cell.color, 3u);
  // The first tick wrapped 1.75 to 0.75, and the second leaves it there. Because the phase is
  // still above half, the new next values are taken again.
  EXPECT_EQ(cell.phase, 0.75f);
  EXPECT_EQ(cell.flip, 0.707106769f);
}

TEST(ScreenState, WithoutSourcesPhasesAndPositionsStay) {
  ScreenState screen;
  Cell &cell = screen.get_cells()[7];
  cell.phase = 0.3f;
  cell.position = Vector3(1, 2, 3);
  for (int i = 0; i < 5; ++i)
    screen.tick();
  // Five ticks without a source change neither the phase nor the position. A phase of 0.3 is below
  // half, so the code stays at its start value 7.
  EXPECT_EQ(cell.phase, 0.3f);
  EXPECT_EQ(cell.code, 7u);
  EXPECT_EQ(cell.position, Vector3(1, 2, 3));
}

constexpr std::uint32_t all_layers = ScreenState::LAYER_CHARACTERS | ScreenState::LAYER_COLORS |
                                     ScreenState::LAYER_PHASES | ScreenState::LAYER_POSITIONS;

struct OrderCase {
  const char *name;
  std::uint32_t a_layers;
  std::uint32_t b_layers;
  Strings want;
};

// Each case lists the expected calls. Layers run in the order characters, colours, phases,
// positions, and within a layer sources run in the order they were added. A FINISHED flag still
// lets the source fill in that tick, and a source with no layers is never called.
const OrderCase order_cases[] = {
    {"only declared layers are gathered", ScreenState::LAYER_PHASES, ScreenState::LAYER_COLORS,
     {"b colors", "a phases"}},
    {"layer by layer, sources in start order", all_layers,
     ScreenState::LAYER_POSITIONS | ScreenState::LAYER_CHARACTERS,
     {"a characters", "b characters", "a colors", "a phases", "a positions", "b positions"}},
    {"a finished source still fills", all_layers | ScreenState::FINISHED, ScreenState::LAYER_POSITIONS,
     {"a characters", "a colors", "a phases", "a positions", "b positions"}},
    {"nothing declared, nothing called", 0, ScreenState::FINISHED, {}},
};

TEST(ScreenState, CallsTheHooksInLayerOrderThenStartOrder) {
  for (const OrderCase &c : order_cases) {
    Strings log;
    RecordingSource a("a", c.a_layers, log);
    RecordingSource b("b", c.b_layers, log);
    ScreenState screen;
    screen.add_source(a);
    screen.add_source(b);
    screen.tick();
    EXPECT_EQ(log, c.want) << c.name;
    // Every count a recorded must be 1000, one entry per cell.
    for (std::size_t count : a.counts)
      EXPECT_EQ(count, 1000u) << c.name;
  }
}

TEST(ScreenState, TheLaterSourceOverridesWhereBothWrite) {
  Strings log;
  RecordingSource early("early", ScreenState::LAYER_POSITIONS | ScreenState::LAYER_CHARACTERS, log);
  RecordingSource late("late", ScreenState::LAYER_POSITIONS | ScreenState::LAYER_CHARACTERS, log);
  early.value = 3;
  late.value = 9;
  // With late.first at 500, cells below 500 must keep early's 3s and the rest must take late's 9s:
  // the later source wins only where it writes.
  late.first = 500;
  ScreenState screen;
  screen.add_source(early);
  screen.add_source(late);
  screen.tick();
  const std::vector<Cell> &cells = screen.get_cells();
  EXPECT_EQ(cells[0].position, Vector3(3, 3, 3));
  EXPECT_EQ(cells[0].next_code, 3);
  EXPECT_EQ(cells[499].position, Vector3(3, 3, 3));
  EXPECT_EQ(cells[500].position, Vector3(9, 9, 9));
  EXPECT_EQ(cells[999].next_code, 9);
  // Layers no source fills keep their values.
  EXPECT_EQ(cells[999].next_color, 0);
  EXPECT_EQ(cells[999].phase, 0.0f);
}

class PhaseReader : public ScreenState::ContentSource {
public:
  std::uint32_t get_layers() const override { return ScreenState::LAYER_PHASES; }
  // Copies whatever the screen passes, so the test sees the array's contents at the moment of the
  // call.
  void fill_phases(float *phases, std::size_t count) override { seen.assign(phases, phases + count); }
  std::vector<float> seen;
};

TEST(ScreenState, HooksSeeTheCellsCurrentValues) {
  ScreenState screen;
  PhaseReader reader;
  screen.add_source(reader);
  // Set after add_source and before tick, so the hook must see this value rather than an earlier
  // copy.
  screen.get_cells()[12].phase = 0.375f;
  screen.tick();
  ASSERT_EQ(reader.seen.size(), 1000u);
  EXPECT_EQ(reader.seen[12], 0.375f);
  EXPECT_EQ(reader.seen[13], 0.0f);
}

TEST(ScreenState, DropsFinishedSourcesAfterTheirLastFillKeepingTheOrder) {
  Strings log;
  RecordingSource a("a", ScreenState::LAYER_COLORS | ScreenState::FINISHED, log);
  RecordingSource b("b", ScreenState::LAYER_COLORS | ScreenState::FINISHED, log);
  RecordingSource c("c", ScreenState::LAYER_COLORS, log);
  RecordingSource d("d", ScreenState::LAYER_COLORS | ScreenState::FINISHED, log);
  ScreenState screen;
  // a is added twice, and both entries run their hook in this tick.
  for (RecordingSource *source : {&a, &b, &c, &d, &a})
    screen.add_source(*source);
  screen.tick();
  EXPECT_EQ(log, (Strings{"a colors", "b colors", "c colors", "d colors", "a colors"}));
  // After the tick, every finished entry is gone, both of a's included, and only c remains.
  ASSERT_EQ(screen.get_sources().size(), 1u);
  EXPECT_EQ(screen.get_sources()[0], &c);
  log.clear();
  screen.tick();
  EXPECT_EQ(log, Strings{"c colors"});
}

struct BorderCase {
  const char *name;
  float end_bottom;
  float end_top;
  // Bottom and top at a quarter, half and three quarters: the smoothstep of r is
  // 0.15625, 0.5, 0.84375, and each value is start × (1 − x) + end × x.
  float want[3][2];
};

// With start 1 and end 0.2, a quarter gives 1 × (1 − 0.15625) + 0.2 × 0.15625 = 0.875. A top that
// starts and ends at 1 stays at 1.
const BorderCase border_cases[] = {
    {"gradient 0.2 1", 0.2f, 1.0f, {{0.875f, 1}, {0.6f, 1}, {0.325f, 1}}},
    {"no gradient", 0.0f, 0.0f, {{0.84375f, 0.84375f}, {0.5f, 0.5f}, {0.15625f, 0.15625f}}},
};

TEST(BorderFade, MovesTheGradientAlongASmoothstepAndEndsExactly) {
  for (const BorderCase &c : border_cases) {
    ScreenState screen;
    ScreenState::BorderFade fade;
    fade.screen = &screen;
    fade.end_bottom = c.end_bottom;
    fade.end_top = c.end_top;
    // The ticks at 9, 10 and 11 must land a quarter, half and three quarters of the way, so the
    // fade spans 8 to 12.
    fade.start(8, 4);
    // start alone leaves the gradient where it was.
    EXPECT_EQ(screen.get_gradient_bottom(), 1.0f) << c.name;
    for (int i = 0; i < 3; ++i) {
      fade.tick(9.0f + i, 1);
      EXPECT_FLOAT_EQ(screen.get_gradient_bottom(), c.want[i][0]) << c.name << " " << i;
      EXPECT_FLOAT_EQ(screen.get_gradient_top(), c.want[i][1]) << c.name << " " << i;
    }
    // The last tick and end are checked by exact equality on the uniforms, so the fade must land
    // on the end values rather than merely near them.
    fade.tick(12, 1);
    fade.end(12);
    EXPECT_EQ(uniform_value(screen, "gradient_bottom"), c.end_bottom) << c.name;
    EXPECT_EQ(uniform_value(screen, "gradient_top"), c.end_top) << c.name;
  }
}

TEST(BorderFade, StartsFromWhereTheScreenIs) {
  ScreenState screen;
  screen.set_gradient(0.5f, 0.25f);
  ScreenState::BorderFade fade;
  fade.screen = &screen;
  fade.end_bottom = 1;
  fade.end_top = 1;
  // start takes the screen's current gradient as its start values rather than assuming 1.
  fade.start(0, 2);
  EXPECT_EQ(fade.start_bottom, 0.5f);
  EXPECT_EQ(fade.start_top, 0.25f);
  fade.tick(1, 1);
  // Halfway the smoothstep is 0.5, so 0.5 × 0.5 + 1 × 0.5 = 0.75 and 0.25 × 0.5 + 1 × 0.5 = 0.625.
  EXPECT_FLOAT_EQ(screen.get_gradient_bottom(), 0.75f);
  EXPECT_FLOAT_EQ(screen.get_gradient_top(), 0.625f);
}

TEST(BorderFade, WithoutAScreenIsRefused) {
  ScreenState::BorderFade fade;
  try {
    // validate must throw std::logic_error with exactly this message when no screen is set. Any
    // other exception type escapes the catch and fails the test.
    fade.validate();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "null screen");
  }
}

}  // namespace

}  // namespace screen_state_test
}  // namespace
