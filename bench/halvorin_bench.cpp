// Building the production's demo from the run directory's data, as the launcher does when
// the show starts: a fresh collection each time, so every item is read, every shader
// compiled and the Fresnel lookup rendered again. Goal: under 300 ms in Release.
#include <benchmark/benchmark.h>

#include "bench/support/gl_context.h"
#include "bench/support/project_paths.h"
#include "gl/core/frame_format.h"
#include "gl/render/offscreen_view.h"
#include "production/halvorin.h"
#include "production/resources.h"

#include <unistd.h>

#include <stdexcept>

namespace {

void BM_HalvorinConstruction(benchmark::State &state) {
  QelBench::gl_context();
  if (chdir((QelBench::binary_dir() + "/run").c_str()) != 0)
    throw std::runtime_error("no run directory: build the default target first");
  Qel::GL::OffscreenView view(1920, 1080,
                              (Qel::GL::FrameFormat(Qel::GL::COLOR_ATTACHMENT), Qel::GL::DEPTH_ATTACHMENT));
  for (auto _ : state) {
    {
      Resources resources;
      Halvorin demo(view, resources);
      benchmark::DoNotOptimize(&demo);
      // Taking it down is not part of the start.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HalvorinConstruction)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
