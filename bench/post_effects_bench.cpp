// The demo framework's post effects: generating the default film grain (256 x 256 x 16)
// beside drawing the same count of minimal standard numbers into a buffer of its size, and
// the film grain and vignette passes at 1920 x 1080 beside two passes of a fresh fade
// overlay, which copies its source. Each frame is waited for with glFinish so that the
// driver's drawing is counted. Needs an X display with OpenGL 4.5 (make bench runs it
// under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/gl_context.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "demoscene/fade_overlay.h"
#include "demoscene/film_grain.h"
#include "demoscene/grain_noise.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/core/frame_format.h"
#include "gl/core/texture_2d.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace GL = Qel::GL;

namespace {

void BM_GrainNoise_Generate(benchmark::State &bench) {
  for (auto _ : bench)
    benchmark::DoNotOptimize(Qel::DemoScene::make_grain_noise(256, 16));
}

void BM_GrainNoise_RawDraws(benchmark::State &bench) {
  for (auto _ : bench) {
    std::vector<std::uint8_t> texels(256 * 256 * 16);
    std::minstd_rand random(1);
    for (std::uint8_t &t : texels)
      t = static_cast<std::uint8_t>(random() & 0xFF);
    benchmark::DoNotOptimize(texels.data());
  }
}

constexpr unsigned width = 1920;
constexpr unsigned height = 1080;

struct Scene {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  GL::Texture2D source;
  std::unique_ptr<GL::RenderTarget> middle;
  std::unique_ptr<GL::RenderTarget> output;
  std::unique_ptr<GL::Renderer> renderer;
  std::unique_ptr<Qel::DemoScene::FilmGrain> grain;
  std::unique_ptr<Qel::DemoScene::Vignette> vignette;
  std::unique_ptr<Qel::DemoScene::FadeOverlay> copy;

  Scene() {
    source.storage(GL::RGBA8, width, height, 1);
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
    source.image(0, pixels.data());
    const GL::FrameFormat format(GL::COLOR_ATTACHMENT);
    middle = std::make_unique<GL::RenderTarget>(width, height, format);
    output = std::make_unique<GL::RenderTarget>(width, height, format);
    renderer = std::make_unique<GL::Renderer>();
    grain = std::make_unique<Qel::DemoScene::FilmGrain>(256, 16);
    vignette = std::make_unique<Qel::DemoScene::Vignette>(static_cast<float>(width) / height);
    copy = std::make_unique<Qel::DemoScene::FadeOverlay>();
    // The driver makes its variants of the programs at the first draws.
    render_frame(*grain, *vignette);
    render_frame(*copy, *copy);
  }

  ~Scene() {
    grain.reset();
    vignette.reset();
    copy.reset();
    Qel::DemoScene::Resources::release_instance();
  }

  void render_frame(GL::PostProcessor &first, GL::PostProcessor &second) {
    renderer->begin();
    renderer->set_framebuffer(&middle->get_framebuffer());
    first.render(*renderer, source, source);
    renderer->set_framebuffer(&output->get_framebuffer());
    second.render(*renderer, middle->get_target_texture(0u), source);
    renderer->end();
    glFinish();
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

double effects_seconds = 0;

double seconds_per_frame(benchmark::State &bench, GL::PostProcessor &first, GL::PostProcessor &second) {
  Scene &s = scene();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench)
    s.render_frame(first, second);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(bench.iterations());
}

void BM_FullHdPasses_GrainAndVignette(benchmark::State &bench) {
  effects_seconds = seconds_per_frame(bench, *scene().grain, *scene().vignette);
  bench.counters["ms_per_frame"] = effects_seconds * 1000;
}

void BM_FullHdPasses_TwoCopies(benchmark::State &bench) {
  const double copy_seconds = seconds_per_frame(bench, *scene().copy, *scene().copy);
  bench.counters["ms_per_frame"] = copy_seconds * 1000;
  if (effects_seconds > 0)
    bench.counters["x_copies"] = effects_seconds / copy_seconds;
}

}  // namespace

BENCHMARK(BM_GrainNoise_Generate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrainNoise_RawDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullHdPasses_GrainAndVignette)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullHdPasses_TwoCopies)->Unit(benchmark::kMicrosecond);
