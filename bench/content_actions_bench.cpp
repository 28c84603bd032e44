// A frame's fills of two content actions: the greetings' 800 dots (one binary search along
// an outline each) and a flip cascade's phases of all 1000 cells, each beside a plain loop
// that does the same arithmetic over arrays it owns. "allocations" counts operator new
// calls during the fills and should be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "production/flip_cascade.h"
#include "production/greetings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Vector3 = Qel::LinAl::Vector<float, 3>;

// Letters of 24 points round a circle, as long outlines as the production's letters.
std::string letters_text() {
  std::string text;
  for (char c = 'A'; c <= 'Z'; ++c) {
    text += "letter " + std::to_string(int(c)) + " {";
    for (int i = 0; i <= 24; ++i)
      text += " point " + std::to_string(2 * std::cos(i * 0.2618f)) + " " +
              std::to_string(3 + 3 * std::sin(i * 0.2618f)) + ";";
    text += " };\n";
  }
  return text;
}

void BM_GreetingsFill_Greetings(benchmark::State &state) {
  const std::string letters = letters_text();
  Qel::DataFile::BuiltinSource source;
  source.add_file("greets_letters.txt", letters.data(), letters.size());
  Qel::DataFile::Collection resources;
  resources.add_source(source);
  ScreenState screen;
  Greetings greetings(screen, resources);
  greetings.set_text("QUALITY", 10);
  std::vector<Vector3> positions(ScreenState::cell_count);
  const long before = QelBench::allocations;
  for (auto _ : state) {
    greetings.fill_positions(positions.data(), positions.size());
    benchmark::DoNotOptimize(positions.data());
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
}
BENCHMARK(BM_GreetingsFill_Greetings);

// The peer: the same search and arithmetic over one outline's distances.
void BM_GreetingsFill_PlainLoop(benchmark::State &state) {
  std::vector<float> distances(25), xs(25), ys(25);
  for (int i = 0; i < 25; ++i) {
    distances[i] = static_cast<float>(i) * 0.5f;
    xs[i] = 2 * std::cos(i * 0.2618f);
    ys[i] = 3 + 3 * std::sin(i * 0.2618f);
  }
  std::vector<float> dot_distance(800), angle(800);
  for (int i = 0; i < 800; ++i) {
    dot_distance[i] = static_cast<float>(i % 24) * 0.5f + 0.25f;
    angle[i] = static_cast<float>(i) * 0.01f;
  }
  std::vector<Vector3> positions(ScreenState::cell_count);
  for (auto _ : state) {
    for (int i = 0; i < 800; ++i) {
      const auto after = std::lower_bound(distances.begin(), distances.end(), dot_distance[i]);
      const auto q = static_cast<std::size_t>(after - distances.begin());
      const float t = (dot_distance[i] - distances[q - 1]) / 0.5f;
      const float x = xs[q - 1] * (1 - t) + xs[q] * t;
      const float y = ys[q - 1] * (1 - t) + ys[q] * t;
      positions[200 + i] =
          Vector3(((x + 10 + 0.3f * std::cos(angle[i])) - 20) * 0.95f + 20, y + 10 + 0.3f * std::sin(angle[i]), 0);
    }
    benchmark::DoNotOptimize(positions.data());
  }
}
BENCHMARK(BM_GreetingsFill_PlainLoop);

void BM_CascadePhases_FlipCascade(benchmark::State &state) {
  ScreenState screen;
  FlipCascade cascade;
  cascade.screen = &screen;
  cascade.start(0, 8);
  cascade.interpolate(0.5f, 0);
  std::vector<float> phases(ScreenState::cell_count);
  const long before = QelBench::allocations;
  for (auto _ : state) {
    cascade.fill_phases(phases.data(), phases.size());
    benchmark::DoNotOptimize(phases.data());
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
}
BENCHMARK(BM_CascadePhases_FlipCascade);

// The peer: the same clamped formula over a shuffled order.
void BM_CascadePhases_PlainLoop(benchmark::State &state) {
  std::vector<unsigned short> order(ScreenState::cell_count);
  for (unsigned i = 0; i < order.size(); ++i)
    order[i] = static_cast<unsigned short>((i * 617) % 1000);
  std::vector<float> phases(ScreenState::cell_count);
  const float step = 0.5f / 1000;
  for (auto _ : state) {
    for (unsigned i = 0; i < order.size(); ++i)
      phases[order[i]] = std::clamp((0.5f - static_cast<float>(i) * step) / (0.5f + step), 0.0f, 1.0f);
    benchmark::DoNotOptimize(phases.data());
  }
}
BENCHMARK(BM_CascadePhases_PlainLoop);

}  // namespace
