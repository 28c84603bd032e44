// The whole production as `halvorin --windowed=1920x1080 --fps 60 --no-vsync` plays it,
// from the run directory: the time from making the window to the first shown frame, then
// every frame's update (events, timeline and screen) and rendering (the stage drawn and
// the buffers swapped), as median and 99th percentile over one run. Run it under an X
// server of 1920 x 1080 with LP_NUM_THREADS set to the cores (make bench does). Goal on 8
// cores: both percentiles under 16.7 ms, the first frame under 1 s.
#include <benchmark/benchmark.h>

#include "bench/support/project_paths.h"
#include "core/time.h"
#include "gl/core/device.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "production/halvorin.h"
#include "production/resources.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

double milliseconds(Qel::Time::Duration d) { return static_cast<double>(d) / 1000.0; }

// The value below which the share of the sorted times lies.
double percentile(std::vector<Qel::Time::Duration> times, double share) {
  std::sort(times.begin(), times.end());
  const std::size_t at = std::min(times.size() - 1, static_cast<std::size_t>(share * static_cast<double>(times.size())));
  return milliseconds(times[at]);
}

void BM_ProductionFrames(benchmark::State &state) {
  if (chdir((QelBench::binary_dir() + "/run").c_str()) != 0)
    throw std::runtime_error("no run directory: build the default target first");
  for (auto _ : state) {
    const Qel::Time::Instant start = Qel::Time::now();
    Qel::Graphics::Display display;
    Qel::Graphics::Window window(display, 1920, 1080);
    Qel::GL::Device device(window);
    Qel::GL::WindowView view(window);
    window.show();
    Resources resources;
    Halvorin demo(view, resources);
    demo.set_fixed_fps(60);
    bool finished = false;
    demo.signal_finished.connect([&finished] { finished = true; });

    std::vector<Qel::Time::Duration> update, render, frame;
    update.reserve(12000);
    render.reserve(12000);
    frame.reserve(12000);
    Qel::Time::Duration first_frame = 0;
    while (!finished) {
      const Qel::Time::Instant before = Qel::Time::now();
      display.tick();
      demo.tick();
      const Qel::Time::Instant updated = Qel::Time::now();
      view.render();
      const Qel::Time::Instant rendered = Qel::Time::now();
      if (first_frame == 0) {
        first_frame = rendered - start;
        continue;
      }
      update.push_back(updated - before);
      render.push_back(rendered - updated);
      frame.push_back(rendered - before);
    }
    state.counters["first_frame_ms"] = milliseconds(first_frame);
    state.counters["frames"] = static_cast<double>(frame.size() + 1);
    state.counters["frame_median_ms"] = percentile(frame, 0.5);
    state.counters["frame_p99_ms"] = percentile(frame, 0.99);
    state.counters["update_median_ms"] = percentile(update, 0.5);
    state.counters["update_p99_ms"] = percentile(update, 0.99);
    state.counters["render_median_ms"] = percentile(render, 0.5);
    state.counters["render_p99_ms"] = percentile(render, 0.99);
    state.counters["cores"] = std::thread::hardware_concurrency();
  }
}
BENCHMARK(BM_ProductionFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
