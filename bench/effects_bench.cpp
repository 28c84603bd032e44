// One fill of the 1000 cells' positions by each effect, in the busiest state the timeline
// gives it: a sphere small enough for every cell to take part, a vortex band covering
// most of the screen, twister bars that have taken over all their cells. The peer is a
// plain copy of the 1000 home positions, the least a fill can cost.
#include <benchmark/benchmark.h>

#include "production/sphere.h"
#include "production/twister_bars.h"
#include "production/vortex.h"

#include <vector>

namespace {

using Vector3 = Qel::LinAl::Vector<float, 3>;

std::vector<Vector3> home_positions() {
  ScreenState screen;
  std::vector<Vector3> positions;
  for (const ScreenState::Cell &cell : screen.get_cells())
    positions.push_back(cell.position);
  return positions;
}

void fill(benchmark::State &state, ScreenState::ContentSource &source) {
  std::vector<Vector3> positions = home_positions();
  for (auto _ : state) {
    source.fill_positions(positions.data(), positions.size());
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
}

void BM_FillPositions_Sphere(benchmark::State &state) {
  ScreenState screen;
  Sphere sphere(&screen);
  sphere.radius = 8;
  sphere.pulse = 1;
  sphere.rotation = Sphere::Vector2(3, 2);
  fill(state, sphere);
}
BENCHMARK(BM_FillPositions_Sphere);

void BM_FillPositions_Vortex(benchmark::State &state) {
  ScreenState screen;
  Vortex vortex(&screen);
  vortex.gather_band = 12;
  vortex.depth = 2;
  vortex.travel = 0.3f;
  vortex.curve = Vortex::Vector2(3, -2);
  fill(state, vortex);
}
BENCHMARK(BM_FillPositions_Vortex);

void BM_FillPositions_TwisterBars(benchmark::State &state) {
  ScreenState screen;
  TwisterBars bars(&screen);
  bars.entry_amplitude = -100;
  bars.tick(4, 4);
  bars.twist_density = Qel::Geometry::Angle<float>::of_radians(0.1f);
  bars.wobble_amplitude = 2;
  fill(state, bars);
}
BENCHMARK(BM_FillPositions_TwisterBars);

void BM_FillPositions_Copy(benchmark::State &state) {
  const std::vector<Vector3> home = home_positions();
  std::vector<Vector3> positions(home.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < home.size(); ++i)
      positions[i] = home[i];
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPositions_Copy);

}  // namespace
