// One update of the character screen with four active position sources and a cascade
// filling the phases: through ScreenState::tick, which gathers each layer into an array,
// calls the sources and scatters it back before flipping the cells, and through a plain
// loop that does the same arithmetic on the cells directly. "allocations" counts operator
// new calls during the ticks and should be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "production/screen_state.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Vector3 = Qel::LinAl::Vector<float, 3>;

// Moves every cell a little around its place, as the effects do, by its own offset.
void move(Vector3 &position, float offset) {
  position.x += std::sin(position.y + offset) * 0.01f;
  position.y += std::cos(position.x + offset) * 0.01f;
  position.z = std::sin(position.x * 0.1f + offset);
}

// Turns every cell a little further, from the top left on.
void turn(float &phase, std::size_t index) { phase += 0.001f * static_cast<float>(index % 40 + 1); }

struct Mover : ScreenState::ContentSource {
  explicit Mover(float offset) : offset(offset) {}
  std::uint32_t get_layers() const override { return ScreenState::LAYER_POSITIONS; }
  void fill_positions(Vector3 *positions, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i)
      move(positions[i], offset);
  }
  float offset;
};

struct Cascade : ScreenState::ContentSource {
  std::uint32_t get_layers() const override { return ScreenState::LAYER_PHASES; }
  void fill_phases(float *phases, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i)
      turn(phases[i], i);
  }
};

const float offsets[] = {0.0f, 1.0f, 2.0f, 3.0f};

void BM_ScreenTick_Screen(benchmark::State &state) {
  ScreenState screen;
  std::vector<Mover> movers(std::begin(offsets), std::end(offsets));
  Cascade cascade;
  for (Mover &mover : movers)
    screen.add_source(mover);
  screen.add_source(cascade);
  const long before = QelBench::allocations;
  for (auto _ : state) {
    screen.tick();
    benchmark::DoNotOptimize(screen.get_cells().data());
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
}
BENCHMARK(BM_ScreenTick_Screen);

// The peer: the same fills straight into the cells, then the same flip.
void BM_ScreenTick_PlainLoop(benchmark::State &state) {
  ScreenState screen;
  std::vector<ScreenState::Cell> &cells = screen.get_cells();
  for (auto _ : state) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      turn(cells[i].phase, i);
    for (float offset : offsets)
      for (ScreenState::Cell &cell : cells)
        move(cell.position, offset);
    for (ScreenState::Cell &cell : cells) {
      const float p = cell.phase;
      float d = p;
      if (p > 0.5f) {
        cell.code = cell.next_code;
        cell.color = cell.next_color;
        if (p >= 1) {
          cell.phase = p - 1;
          d = cell.phase > 0.5f ? cell.phase - 1 : cell.phase;
        } else {
          d = p - 1;
        }
      }
      cell.flip = std::cos(static_cast<float>(static_cast<double>(d * 0.5f) * 6.283185307179586));
    }
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_ScreenTick_PlainLoop);

}  // namespace
