// The effects' positions against the float32 model of effects_model.py over 10,000 random
// parameter sets each.
#include "production/sphere.h"
#include "production/twister_bars.h"
#include "production/vortex.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace effects_model_test {

using Vector3 = Qel::LinAl::Vector<float, 3>;

namespace {

// Also passed to the script, so it writes exactly this many sets.
constexpr int sets = 10000;

// Runs the model and compares each set's positions with what fill gives for it: within
// 1e-4 of a cell, NaN where the model says the effect leaves the cell alone.
void compare_with_model(const char *effect, std::size_t parameter_count,
                        const std::function<void(const float *, std::vector<Vector3> &)> &fill) {
  // The scratch directory holds the two binary files the script writes.
  QelTest::ScratchDir dir;
  QelTest::ProgramRun model;
  model.program = "/usr/bin/python3";
  // argv[0], the script, the effect name, the set count, a seed, then the parameter and position
  // output paths.
  model.args = {"python3", QelTest::source_dir() + "/tests/production/effects_model.py", effect, std::to_string(sets), "5489",
                dir / "params", dir / "positions"};
  const QelTest::ProgramResult result = QelTest::run_program(model);
  // A failing script stops the test before either file is read.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::ifstream params(dir / "params", std::ios::binary);
  std::ifstream positions(dir / "positions", std::ios::binary);
  // Each set is parameter_count float32 values of 4 bytes.
  std::vector<float> values(parameter_count);
  // A set holds 1000 positions, one per cell, each three float32 values of 12 bytes.
  std::vector<Vector3> want(1000);
  std::vector<Vector3> got(1000);
  int failures = 0;
  // Stops after five failing sets, so a systematic error reports only five times.
  for (int set = 0; set < sets && failures < 5; ++set) {
    ASSERT_TRUE(params.read(reinterpret_cast<char *>(values.data()), std::streamsize(values.size() * 4))) << set;
    ASSERT_TRUE(positions.read(reinterpret_cast<char *>(want.data()), std::streamsize(want.size() * 12))) << set;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starting every cell at NaN means a cell that fill leaves alone stays NaN and matches the
    // model's NaN.
    got.assign(1000, Vector3(nan, nan, nan));
    fill(values.data(), got);
    for (unsigned i = 0; i < 1000; ++i) {
      bool same = true;
      for (unsigned c = 0; c < 3; ++c) {
        const float a = got[i][c];
        const float b = want[i][c];
        // NaN on only one side fails, because any comparison involving NaN is false.
        same = same && ((std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-4f);
      }
      if (!same) {
        ++failures;
        ADD_FAILURE() << effect << " set " << set << " cell " << i << ": got (" << got[i].x << ", " << got[i].y
                      << ", " << got[i].z << "), model (" << want[i].x << ", " << want[i].y << ", " << want[i].z
                      << ")";
        // One report per set: the first differing cell is enough.
        break;
      }
    }
  }
}

TEST(EffectsModel, Sphere) {
  ScreenState screen;
  // Parameters are read in the order the script writes them.
  compare_with_model("sphere", 6, [&](const float *p, std::vector<Vector3> &positions) {
    Sphere sphere(&screen);
    sphere.radius = p[0];
    sphere.pulse = p[1];
    sphere.rotation = Sphere::Vector2(p[2], p[3]);
    sphere.center = Sphere::Vector2(p[4], p[5]);
    sphere.fill_positions(positions.data(), positions.size());
  });
}

TEST(EffectsModel, Vortex) {
  ScreenState screen;
  compare_with_model("vortex", 10, [&](const float *p, std::vector<Vector3> &positions) {
    Vortex vortex(&screen);
    vortex.radius = p[0];
    vortex.gather_band = p[1];
    vortex.center = Vortex::Vector2(p[2], p[3]);
    vortex.rotation = p[4];
    vortex.twist = p[5];
    vortex.depth = p[6];
    vortex.travel = p[7];
    vortex.curve = Vortex::Vector2(p[8], p[9]);
    vortex.fill_positions(positions.data(), positions.size());
  });
}

TEST(EffectsModel, TwisterBars) {
  ScreenState screen;
  compare_with_model("bars", 9, [&](const float *p, std::vector<Vector3> &positions) {
    TwisterBars bars(&screen);
    bars.swing_phase = p[0];
    bars.roll = p[1];
    // The third parameter is in radians.
    bars.twist_density = Qel::Geometry::Angle<float>::of_radians(p[2]);
    bars.entry_amplitude = p[3];
    bars.swing_amplitude = p[4];
    bars.bar_radius = p[5];
    bars.wobble_phase = p[6];
    bars.wobble_step = p[7];
    bars.wobble_amplitude = p[8];
    // Every cell is compared through bar_point, with col = i % 40 and row = i / 40, not through
    // fill_positions.
    for (unsigned i = 0; i < 1000; ++i)
      positions[i] = bars.bar_point(i % 40, i / 40);
  });
}

}  // namespace

}  // namespace effects_model_test
}  // namespace
