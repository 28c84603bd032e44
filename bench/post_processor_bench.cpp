// The colour curve's full-screen pass at 640 x 360 beside a pass-through copy of the same
// size drawn the same way (the built-in full-screen quad and vertex stage, a nearest
// sampler), each frame waited for with glFinish so that the driver's drawing is counted.
// The source is a lit picture with values up to 3, so the tone mapping does its whole work
// (on a black picture llvmpipe skips it).
// Needs an X display with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/gl_context.h"

#include <GL/gl.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/effects/color_curve.h"
#include "gl/render/post_processor.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned width = 640;
constexpr unsigned height = 360;

// Writes its source unchanged.
struct Copy: GL::PostProcessor {
  const GL::Program &program;
  GL::Mesh &quad;
  const GL::Sampler &sampler;
  Copy(const GL::Program &p, GL::Mesh &q, const GL::Sampler &s): program(p), quad(q), sampler(s) { }
  void render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &) override {
    GL::Renderer::Push push(renderer);
    renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
    renderer.clear(nullptr);
    renderer.set_shader_program(&program);
    renderer.set_texture("source", &color, &sampler);
    quad.draw(renderer);
  }
};

struct Scene {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  GL::Texture2D source;
  GL::Texture2D depth;
  std::unique_ptr<GL::RenderTarget> target;
  std::unique_ptr<GL::Program> copy_program;
  std::unique_ptr<GL::Renderer> renderer;
  std::unique_ptr<GL::ColorCurve> curve;
  std::unique_ptr<Copy> copy;

  Scene() {
    resources.add("_placeholder.png", new GL::Texture2D);
    source.storage(GL::RGBA16F, width, height, 1);
    fill_lit_picture();
    depth.storage(GL::DEPTH_COMPONENT32F, width, height, 1);
    target = std::make_unique<GL::RenderTarget>(width, height, GL::FrameFormat(GL::COLOR_ATTACHMENT));
    const std::string copy_text = "import flat_effect;\n"
                                  "layout(set=2) uniform sampler2D source;\n"
                                  "#pragma QEL stage(fragment)\n"
                                  "layout(location=0) out vec4 frag_color;\n"
                                  "void main() { frag_color = texture(source, texcoord); }\n";
    Qel::IO::Memory io(copy_text.data(), copy_text.size());
    GL::GlslModule module;
    module.load_source(io, &resources, "bench_copy.glsl");
    copy_program = std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
    renderer = std::make_unique<GL::Renderer>();
    curve = std::make_unique<GL::ColorCurve>();
    curve->set_srgb();
    copy = std::make_unique<Copy>(*copy_program, resources.get<GL::Mesh>("_fullscreen_quad.mesh"),
                                  resources.get<GL::Sampler>("_nearest_clamp.samp"));
    // The driver makes its variants of the programs at the first draws.
    render_frame(*curve);
    render_frame(*copy);
  }

  // Hues that vary over the picture, at brightnesses from 0 to 3.
  void fill_lit_picture() {
    std::vector<float> rgba(width * height * 4);
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x) {
        float *pixel = &rgba[(y * width + x) * 4];
        const float brightness = 3.0f * static_cast<float>(x) / width;
        pixel[0] = brightness;
        pixel[1] = brightness * static_cast<float>(y) / height;
        pixel[2] = brightness * static_cast<float>((x + y) % 64) / 64.0f;
        pixel[3] = 1.0f;
      }
    GL::glTextureSubImage2D(source.get_id(), 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, rgba.data());
  }

  void render_frame(GL::PostProcessor &post) {
    renderer->begin();
    renderer->set_framebuffer(&target->get_framebuffer());
    post.render(*renderer, source, depth);
    renderer->end();
    glFinish();
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

// Wall seconds per frame (the drawing runs in the driver's threads), for the curve's ratio
// to the copy: counter "x_copy" of the copy's run.
double curve_seconds = 0;

double seconds_per_frame(benchmark::State &bench, GL::PostProcessor &post) {
  Scene &s = scene();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench)
    s.render_frame(post);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(bench.iterations());
}

void BM_FullScreenPass_ColorCurve(benchmark::State &bench) {
  curve_seconds = seconds_per_frame(bench, *scene().curve);
}

void BM_FullScreenPass_Copy(benchmark::State &bench) {
  const double copy_seconds = seconds_per_frame(bench, *scene().copy);
  if (curve_seconds > 0)
    bench.counters["x_copy"] = curve_seconds / copy_seconds;
}

}  // namespace

BENCHMARK(BM_FullScreenPass_ColorCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenPass_Copy)->Unit(benchmark::kMicrosecond);
