// The sphere, the vortex and the twister bars: their ticks and the positions they fill.
// Values not worked out next to a case come from effects_reference.py.
#include "production/sphere.h"
#include "production/twister_bars.h"
#include "production/vortex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
namespace effects_test {

using Vector3 = Qel::LinAl::Vector<float, 3>;

namespace {

// The cells' home positions, as the screen starts.
std::vector<Vector3> home_positions() {
  // A fresh screen's cells give the positions every test compares with.
  ScreenState screen;
  std::vector<Vector3> positions;
  for (const ScreenState::Cell &cell : screen.get_cells())
    positions.push_back(cell.position);
  return positions;
}

// Row-major with 40 columns: column 20, row 12 is 12 × 40 + 20 = 500.
unsigned index_of(unsigned col, unsigned row) { return row * 40 + col; }

void expect_near(const Vector3 &got, const Vector3 &want, float tolerance, const char *what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// With the default radius, x and y stay within 1e-5 of home and z is exactly 1 for all 1000 cells.
TEST(Sphere, ALargeBallLeavesEveryCellAtHome) {
  ScreenState screen;
  Sphere sphere(&screen);
  std::vector<Vector3> positions(1000);
  sphere.fill_positions(positions.data(), positions.size());
  const std::vector<Vector3> home = home_positions();
  for (unsigned i = 0; i < 1000; ++i) {
    ASSERT_NEAR(positions[i].x, home[i].x, 1e-5f) << i;
    ASSERT_NEAR(positions[i].y, home[i].y, 1e-5f) << i;
    ASSERT_EQ(positions[i].z, 1.0f) << i;
  }
}

// The centre's x, the cell to check, and its expected position.
struct SphereCase {
  const char *name;
  float center_x;
  unsigned col;
  unsigned row;
  Vector3 want;
};

// Radius 4, centre y 12.5: L = 6, c = 0.
const SphereCase sphere_cases[] = {
    // dx 1.5: g 0.25, f 0.75, d 1.5, w = 4 × 0.0625 + 1.5 × 0.75 = 1.375.
    {"beside the centre", 20, 21, 12, {21.375f, 12.5f, 0.75f}},
    // dx 7.5 > 6 folds to 4.5: g 0.75, w = 3 × 0.75 + 4.5 × 0.25 = 3.375, z = g − 1.
    {"folded behind", 20, 27, 12, {23.375f, 12.5f, -0.25f}},
    // dx 37.5 wraps to −2.5: the right edge is the ball's left side.
    {"wrapped across the edge", 2, 39, 12, {-0.152777672f, 12.5f, 0.583333343f}},
};

// Radius 4 with the default centre y; only the one cell named by each case is checked.
TEST(Sphere, WrapsTheGridAroundTheBall) {
  for (const SphereCase &c : sphere_cases) {
    ScreenState screen;
    Sphere sphere(&screen);
    sphere.radius = 4;
    sphere.center.x = c.center_x;
    std::vector<Vector3> positions(1000);
    sphere.fill_positions(positions.data(), positions.size());
    expect_near(positions[index_of(c.col, c.row)], c.want, 1e-5f, c.name);
  }
}

TEST(Sphere, PutsEverythingAtTheCentreWithoutARadius) {
  // A zero and a negative radius both collapse every cell onto the centre with z 0.
  for (float radius : {0.0f, -3.0f}) {
    ScreenState screen;
    Sphere sphere(&screen);
    sphere.radius = radius;
    sphere.center = Sphere::Vector2(7, 8);
    std::vector<Vector3> positions(1000);
    sphere.fill_positions(positions.data(), positions.size());
    for (const Vector3 &p : positions)
      ASSERT_EQ(p, Vector3(7, 8, 0)) << radius;
  }
}

TEST(Sphere, KeepsACellAtTheCentreThere) {
  ScreenState screen;
  Sphere sphere(&screen);
  sphere.radius = 4;
  // The centre of cell 20, 12: its offset is (0, 0), so g = 0 and z = 1.
  sphere.center = Sphere::Vector2(20.5f, 12.5f);
  std::vector<Vector3> positions(1000);
  sphere.fill_positions(positions.data(), positions.size());
  // At the exact centre the position is compared without tolerance.
  EXPECT_EQ(positions[index_of(20, 12)], Vector3(20.5f, 12.5f, 1.0f));
}

// One tick's inputs, in x only, and the expected centre, velocity and rotation.
struct TickCase {
  const char *name;
  float radius;
  float center_x;
  float velocity_x;
  float rotate_speed_x;
  float delta;
  float want_center_x;
  float want_velocity_x;
  float want_rotation_x;
};

const TickCase sphere_ticks[] = {
    // 5.2 − 0.5 = 4.7 < 5.5: mirrored to 11 − 4.7.
    {"bounces off the left edge", 5, 5.2f, -1, 0, 0.5f, 6.3f, 1, 0},
    // 34.1 + 0.5 = 34.6 > 39.5 − 5: mirrored to 69 − 34.6.
    {"bounces off the right edge", 5, 34.1f, 1, 0, 0.5f, 34.4f, -1, 0},
    {"a radius of 12 never bounces", 12, 5.2f, -1, 0, 0.5f, 4.7f, -1, 0},
    {"still never bounces", 5, 1, 0, 0, 1, 1, 0, 0},
    // 30 > 20: one correction to −10.
    {"scrolls with one correction", 35, 20, 0, 30, 1, 20, 0, -10},
};

// Each case ticks at beat 1 with its delta. Velocity and rotation are compared exactly, since a
// bounce only flips the velocity's sign.
TEST(Sphere, TickScrollsMovesAndBounces) {
  for (const TickCase &c : sphere_ticks) {
    ScreenState screen;
    Sphere sphere(&screen);
    sphere.radius = c.radius;
    sphere.center.x = c.center_x;
    sphere.velocity.x = c.velocity_x;
    sphere.rotate_speed.x = c.rotate_speed_x;
    sphere.tick(1, c.delta);
    EXPECT_FLOAT_EQ(sphere.center.x, c.want_center_x) << c.name;
    EXPECT_EQ(sphere.velocity.x, c.want_velocity_x) << c.name;
    EXPECT_EQ(sphere.rotation.x, c.want_rotation_x) << c.name;
  }
}

TEST(SpherePulse, GrowsOnTheBeatAndDecays) {
  ScreenState screen;
  Sphere sphere(&screen);
  Sphere::Pulse pulse;
  pulse.target = &sphere;
  pulse.magnitude = 2;
  pulse.decay = 0.5f;
  // An update crossing a whole beat: beat, then tick.
  pulse.beat(1);
  pulse.tick(1.25f, 0.5f);
  EXPECT_FLOAT_EQ(sphere.pulse, 2 * 0.70710678f);
  const float before = sphere.pulse;
  pulse.tick(1.5f, 0.25f);
  EXPECT_FLOAT_EQ(sphere.pulse, before * 0.84089642f);
  // end leaves pulse as the last tick left it.
  pulse.end(2);
  EXPECT_FLOAT_EQ(sphere.pulse, before * 0.84089642f);
}

// A pulse without a target fails validate with a logic_error whose text is "no target".
TEST(SpherePulse, NeedsATarget) {
  Sphere::Pulse pulse;
  try {
    pulse.validate();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "no target");
  }
}

// A vortex with the main stage's values.
struct VortexFixture {
  ScreenState screen;
  Vortex vortex{&screen};
  // Starting from home lets a test compare cells the vortex leaves alone.
  std::vector<Vector3> positions = home_positions();

  void fill() { vortex.fill_positions(positions.data(), positions.size()); }
};

// The fixture sets no band, and positions are overwritten first, so any write by fill would show.
TEST(Vortex, WithoutABandRewritesNothing) {
  VortexFixture v;
  for (Vector3 &p : v.positions)
    p = Vector3(-1, -2, -3);
  v.fill();
  for (const Vector3 &p : v.positions)
    ASSERT_EQ(p, Vector3(-1, -2, -3));
}

TEST(Vortex, PullsTheBandIntoTheTunnel) {
  VortexFixture v;
  v.vortex.gather_band = 3;
  v.fill();
  // Column 20, row 0: e = 0.0104, k = 1, u = 0.5, θ = π, w = 0.5, D = 1.
  expect_near(v.positions[index_of(20, 0)], Vector3(8, 12.5f, 0.5f), 1e-5f, "top centre");
  // Column 0, row 12 lies 19.5 from the centre: outside the band, untouched.
  EXPECT_EQ(v.positions[index_of(0, 12)], Vector3(0.5f, 12.5f, 0));
}

TEST(Vortex, BlendsACellByItsPlaceInTheBand) {
  VortexFixture v;
  v.vortex.radius = 3;
  v.vortex.gather_band = 3;
  v.fill();
  // Column 20, row 12 lies 0.5 from the centre: e = 2.5, k = 0.25, w = 0.5, z = 0.125.
  expect_near(v.positions[index_of(20, 12)], Vector3(21.1190872f, 12.4060001f, 0.125f), 1e-5f, "e 2.5");
}

// Column 4 would need a division by D = 0. It keeps its marker value, and no cell anywhere becomes
// infinite or NaN.
TEST(Vortex, LeavesACellWithoutPerspectiveWhereItIs) {
  VortexFixture v;
  v.vortex.gather_band = 40;
  // D = (w − 0.1) × 10 + 1 is 0 at w = 0: column 4, where u = travel = 0.1.
  v.vortex.depth = 10;
  v.vortex.travel = 0.1f;
  v.positions[index_of(4, 0)] = Vector3(-1, -1, -1);
  v.fill();
  for (const Vector3 &p : v.positions) {
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  EXPECT_EQ(v.positions[index_of(4, 0)], Vector3(-1, -1, -1));
}

// Rotation grows by 2 × 0.5 = 1. Travel grows by 2 × 0.5 = 1 to 1.3 and comes back as 0.3. Then −1
// × 1 gives −0.7, which stays below zero.
TEST(Vortex, TickTurnsAndTravels) {
  VortexFixture v;
  v.vortex.speed = Qel::Geometry::Angle<float>::of_radians(2);
  v.vortex.travel = 0.3f;
  v.vortex.travel_speed = 2;
  v.vortex.tick(1, 0.5f);
  EXPECT_EQ(v.vortex.rotation, 1.0f);
  EXPECT_NEAR(v.vortex.travel, 0.3f, 1e-6f);
  v.vortex.travel_speed = -1;
  v.vortex.tick(2, 1);
  EXPECT_NEAR(v.vortex.travel, -0.7f, 1e-6f);
}

TEST(Vortex, ANegativeTravelTakesCellsBeyondTheFarEnd) {
  VortexFixture v;
  v.vortex.gather_band = 40;
  v.vortex.travel = -0.5f;
  v.fill();
  // Column 30: u = 0.75, w = 1.25, not reduced; fully gathered, z = 1 − w.
  EXPECT_FLOAT_EQ(v.positions[index_of(30, 12)].z, -0.25f);
}

// After tick(0, 0), the bar point of column 0, row 0 is below the cell, so the cell is taken.
TEST(TwisterBars, TakesOverACellOnceItsBarIsBelowIt) {
  ScreenState screen;
  TwisterBars bars(&screen);
  bars.tick(0, 0);
  expect_near(bars.bar_point(0, 0), Vector3(0.5f, 23.1909828f, 2.94122148f), 1e-6f, "column 0, row 0");
  EXPECT_TRUE(bars.is_revealed(index_of(0, 0)));
  // θ = 2.9π: y 24.309017 above Y 20.5.
  EXPECT_NEAR(bars.bar_point(0, 4).y, 24.3090172f, 1e-6f);
  // Row 4's bar point is above its cell, so that cell stays free.
  EXPECT_FALSE(bars.is_revealed(index_of(0, 4)));
}

// Amplitudes of −100 put the bars far below every cell. After 40 one-beat ticks, every row of
// columns 0 to 21 is taken, and none further right.
TEST(TwisterBars, NeverTakesTheColumnsBeyondTheLast) {
  ScreenState screen;
  TwisterBars bars(&screen);
  bars.entry_amplitude = -100;
  bars.swing_amplitude = -100;
  for (int i = 0; i < 40; ++i)
    bars.tick(float(i), 1);
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 40; ++col)
      ASSERT_EQ(bars.is_revealed(index_of(col, row)), col <= 21) << col << " " << row;
}

TEST(TwisterBars, ABarWaitsForItsTenthOfATurn) {
  ScreenState screen;
  TwisterBars bars(&screen);
  // Far below every cell: each cell a bar considers is taken at once.
  bars.entry_amplitude = -100;
  // 2.39 beats at π/4 per beat: just short of 0.3 turns.
  bars.tick(2.39f, 2.39f);
  // Column 0 is taken down to row 14 but not row 15 before the 0.3-turn mark.
  EXPECT_TRUE(bars.is_revealed(index_of(0, 14)));
  EXPECT_FALSE(bars.is_revealed(index_of(0, 15)));
  // 0.02 more beats crosses that mark: row 15 is taken, while row 20 still waits.
  bars.tick(2.41f, 0.02f);
  EXPECT_TRUE(bars.is_revealed(index_of(0, 15)));
  EXPECT_FALSE(bars.is_revealed(index_of(0, 20)));
}

// x is never changed; free cells keep their home position, and a taken cell gets its bar point.
TEST(TwisterBars, FillsOnlyTakenCellsWithoutWobble) {
  ScreenState screen;
  TwisterBars bars(&screen);
  bars.tick(0, 0);
  std::vector<Vector3> positions = home_positions();
  bars.fill_positions(positions.data(), positions.size());
  const std::vector<Vector3> home = home_positions();
  for (unsigned i = 0; i < 1000; ++i) {
    EXPECT_EQ(positions[i].x, home[i].x) << i;
    if (!bars.is_revealed(i)) {
      EXPECT_EQ(positions[i], home[i]) << i;
    }
  }
  EXPECT_EQ(positions[0], bars.bar_point(0, 0));
  // A short array is filled no further than its count.
  std::vector<Vector3> row(40);
  bars.fill_positions(row.data(), row.size());
  // The 40-cell array holds row 0 only, and its first cell matches the full fill.
  EXPECT_EQ(row[0], bars.bar_point(0, 0));
}

// A second start keeps swing_phase and the taken cells from the first run.
TEST(TwisterBars, ResumesWhereItStopped) {
  ScreenState screen;
  TwisterBars bars(&screen);
  bars.start(0, 4);
  bars.tick(4, 4);
  bars.end(4);
  const float phase = bars.swing_phase;
  const bool taken = bars.is_revealed(index_of(0, 0));
  bars.start(10, 4);
  EXPECT_EQ(bars.swing_phase, phase);
  EXPECT_EQ(bars.is_revealed(index_of(0, 0)), taken);
  EXPECT_TRUE(taken);
}

bool all_finite(const std::vector<Vector3> &positions) {
  for (const Vector3 &p : positions)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return false;
  return true;
}

// Radius, pulse, depth, travel and angles over what a timeline could give them, up to
// magnitudes of 1e4, with the edge values mixed in.
TEST(Effects, NeverWriteANonFiniteValue) {
  // A fixed seed makes every failing iteration repeat.
  std::mt19937 random(5489);
  std::uniform_real_distribution<float> any(-1e4f, 1e4f);
  std::uniform_real_distribution<float> small(-50, 50);
  const float edges[] = {0, -0.0f, 12, 10, 1e4f, -1e4f, 0.1f, 1};
  // i % 4 chooses the source; callers pass i to i + 3, so the parameters of one iteration mix
  // wide, small, edge and near-zero values.
  auto pick = [&](int i) {
    switch (i % 4) {
    case 0:
      return any(random);
    case 1:
      return small(random);
    case 2:
      // Picks one of the edge values by index.
      return edges[random() % std::size(edges)];
    default:
      return std::uniform_real_distribution<float>(-2, 2)(random);
    }
  };
  // One screen serves all effects, while each effect is rebuilt every iteration.
  ScreenState screen;
  for (int i = 0; i < 2000; ++i) {
    // Reset per iteration, but sphere, vortex and bars write in turn to the same array, so each
    // later effect starts from the one before.
    std::vector<Vector3> positions = home_positions();
    Sphere sphere(&screen);
    sphere.radius = pick(i);
    sphere.pulse = pick(i + 1);
    sphere.rotate_speed = Sphere::Vector2(pick(i + 2), pick(i + 3));
    sphere.velocity = Sphere::Vector2(pick(i), pick(i + 1));
    // Deltas are taken as absolute values, so each tick moves time forward.
    sphere.tick(0, std::abs(pick(i + 3)));
    sphere.fill_positions(positions.data(), positions.size());
    ASSERT_TRUE(all_finite(positions)) << "sphere " << i;

    Vortex vortex(&screen);
    // The band is made non-negative; the other vortex parameters keep their sign.
    vortex.gather_band = std::abs(pick(i + 1));
    vortex.radius = pick(i + 2);
    vortex.depth = pick(i);
    vortex.travel = pick(i + 3);
    vortex.twist = pick(i + 1);
    vortex.rotation = pick(i);
    vortex.curve = Vortex::Vector2(pick(i + 2), pick(i + 3));
    vortex.fill_positions(positions.data(), positions.size());
    ASSERT_TRUE(all_finite(positions)) << "vortex " << i;

    TwisterBars bars(&screen);
    bars.entry_amplitude = pick(i);
    bars.swing_amplitude = pick(i + 1);
    bars.roll_speed = Qel::Geometry::Angle<float>::of_radians(pick(i + 2));
    bars.twist_density = Qel::Geometry::Angle<float>::of_radians(pick(i + 3));
    bars.wobble_amplitude = pick(i + 1);
    bars.tick(0, std::abs(pick(i)));
    bars.fill_positions(positions.data(), positions.size());
    ASSERT_TRUE(all_finite(positions)) << "bars " << i;
  }
}

}  // namespace

namespace {

// The vortex takes both from sincosf: it must give exactly what sinf and cosf give.
TEST(Vortex, SincosfIsSinfAndCosf) {
  // 100,000 angles in [−100, 100]; the comparison is exact, not within a tolerance.
  std::mt19937 random(5489);
  std::uniform_real_distribution<float> angle(-100, 100);
  for (int i = 0; i < 100000; ++i) {
    const float x = angle(random);
    float s;
    float c;
    ::sincosf(x, &s, &c);
    ASSERT_EQ(s, std::sin(x)) << x;
    ASSERT_EQ(c, std::cos(x)) << x;
  }
}

}  // namespace

}  // namespace effects_test
}  // namespace
