// Plays a schedule of 10,000 entries, about 20 of them active at any beat, at 60 frames per
// second from its first beat to its end: through the sequencer, and through a plain loop
// that visits every entry on every frame. "per_tick" is the time of one frame's tick;
// "allocations" counts operator new calls during the ticks and should be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"

#include <algorithm>
#include <vector>

namespace DemoScene = Qel::DemoScene;

namespace {

constexpr unsigned entries = 10000;
constexpr float spacing = 0.5f;
constexpr float length = 10;  // so that length / spacing = 20 entries overlap
constexpr Qel::Time::Duration frame = 16666;

struct CountingAction : DemoScene::Action {
  void validate() const override {}
  void start(float, float) override { ++calls; }
  void beat(int) override { ++calls; }
  void tick(float beat, float delta) override { sum += beat + delta; }
  void end(float) override { ++calls; }
  long calls = 0;
  float sum = 0;
};

std::vector<CountingAction> &actions() {
  static std::vector<CountingAction> a(entries);
  return a;
}

void report(benchmark::State &state, long ticks, long allocations) {
  state.counters["per_tick"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations"] = double(allocations);
  state.counters["ticks"] = double(ticks) / double(state.iterations());
}

void BM_Schedule_Sequencer(benchmark::State &state) {
  long ticks = 0;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DemoScene::Sequencer sequencer(120);
    bool finished = false;
    sequencer.signal_finished.connect([&finished] { finished = true; });
    for (unsigned i = 0; i < entries; ++i)
      sequencer.add_action(actions()[i], float(i) * spacing, float(i) * spacing + length);
    const long before = QelBench::allocations;
    state.ResumeTiming();
    while (!finished) {
      sequencer.tick(frame);
      ++ticks;
    }
    allocations += QelBench::allocations - before;
    benchmark::ClobberMemory();
  }
  report(state, ticks, allocations);
}
BENCHMARK(BM_Schedule_Sequencer)->Unit(benchmark::kMillisecond);

// The same calls for an entry inside one frame, without cutting the frame at events.
struct ScanningSchedule {
  struct Entry {
    DemoScene::Action *action;
    float start;
    float end;
  };
  std::vector<Entry> list;
  float current = -1;

  bool tick(float target) {
    bool running = false;
    for (const Entry &e : list) {
      if (e.end <= current || e.start > target) {
        running |= e.start > target;
        continue;
      }
      if (e.start > current)
        e.action->start(e.start, e.end - e.start);
      const float reached = std::min(e.end, target);
      e.action->tick(reached, reached - std::max(e.start, current));
      if (target >= e.end)
        e.action->end(e.end);
      else
        running = true;
    }
    current = target;
    return running;
  }
};

void BM_Schedule_Scan(benchmark::State &state) {
  long ticks = 0;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ScanningSchedule schedule;
    for (unsigned i = 0; i < entries; ++i)
      schedule.list.push_back({&actions()[i], float(i) * spacing, float(i) * spacing + length});
    const long before = QelBench::allocations;
    state.ResumeTiming();
    float beat = 0;
    while (schedule.tick(beat)) {
      beat = float(double(frame) / 500000.0 + beat);
      ++ticks;
    }
    allocations += QelBench::allocations - before;
    benchmark::ClobberMemory();
  }
  report(state, ticks, allocations);
}
BENCHMARK(BM_Schedule_Scan)->Unit(benchmark::kMillisecond);

}  // namespace
