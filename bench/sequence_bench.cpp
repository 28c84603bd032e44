// One frame of a render sequence built from a template (a clear, one step drawing a quad
// through a wrapping effect, two full-screen passes) beside the same sequence put together
// by hand from the same objects. Counters: effect and post-processor creations and heap
// allocations during the frames after the first (must be 0: builds happen once, never per
// frame), and the GL calls of one such frame counted in a trace of a run under apitrace.
// Needs an X display with OpenGL 4.5 and apitrace (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "bench/support/api_trace.h"
#include "bench/support/gl_context.h"

#include <GL/gl.h>
#include <map>
#include <memory>
#include <string>

#include "datafile/parser.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/effect.h"
#include "gl/render/post_processor.h"
#include "gl/render/renderer.h"
#include "gl/render/sequence.h"
#include "gl/render/sequence_builder.h"
#include "gl/render/sequence_template.h"
#include "gl/resources/resources.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned size = 64;

// Effects and post-processors made by templates so far.
long creations = 0;

const char *const quad_text = "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
                              "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

std::unique_ptr<GL::Program> program_for(const std::string &fragment) {
  GL::GlslModule module;
  module.set_source("#version 450\n"
                    "#pragma QEL stage(vertex)\n"
                    "layout(location = 0) in vec2 position;\n"
                    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n"
                    "#pragma QEL stage(fragment)\n"
                    "out vec4 color;\n" +
                    fragment);
  return std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
}

std::unique_ptr<GL::Mesh> quad_mesh() {
  auto mesh = std::make_unique<GL::Mesh>();
  Qel::IO::Memory io(quad_text, std::char_traits<char>::length(quad_text));
  Qel::DataFile::Parser parser(io, "quad.mesh");
  GL::Mesh::Loader(*mesh).load(parser);
  return mesh;
}

struct Drawing : GL::Renderable {
  const GL::Program &program;
  GL::Mesh &mesh;
  Drawing(const GL::Program &p, GL::Mesh &m) : program(p), mesh(m) {}
  void render(GL::Renderer &renderer, GL::Tag) const override {
    GL::Renderer::Push push(renderer);
    renderer.set_shader_program(&program);
    mesh.draw(renderer);
  }
};

// Only wraps: renders its content with every tag.
struct Wrap : GL::Effect {
  struct Template;
  explicit Wrap(GL::Renderable &content) : Effect(content) {}
  void render(GL::Renderer &renderer, GL::Tag tag) const override { content.render(renderer, tag); }
};

struct Wrap::Template : GL::Effect::Template {
  using Loader = GL::Effect::Template::Loader;
  Wrap *create(const std::map<std::string, GL::Renderable *> &renderables) const override {
    ++creations;
    return new Wrap(*renderables.at(content));
  }
};

// Copies its source with a program and a quad of the caller's.
struct Copy : GL::PostProcessor {
  struct Template;
  const GL::Program &program;
  GL::Mesh &mesh;
  Copy(const GL::Program &p, GL::Mesh &m) : program(p), mesh(m) {}
  void render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &) override {
    GL::Renderer::Push push(renderer);
    renderer.clear(nullptr);
    renderer.set_shader_program(&program);
    renderer.set_texture("source", &color);
    mesh.draw(renderer);
  }
};

struct Copy::Template : GL::PostProcessor::Template {
  using Loader = GL::PostProcessor::Template::Loader;
  static const GL::Program *program;
  static GL::Mesh *mesh;
  Copy *create(unsigned, unsigned) const override {
    ++creations;
    return new Copy(*program, *mesh);
  }
};

const GL::Program *Copy::Template::program = nullptr;
GL::Mesh *Copy::Template::mesh = nullptr;

const char *const template_text = "clear { color 0 0 0 1; };\n"
                                  "renderable \"content\";\n"
                                  "effect \"wrapped\" { type bench_wrap; content \"content\"; };\n"
                                  "step \"\" \"wrapped\";\n"
                                  "postprocessor { type bench_copy; };\n"
                                  "postprocessor { type bench_copy; };\n";

struct Scene {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  GL::Texture2D colour;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  std::unique_ptr<GL::Program> flat = program_for("void main() { color = vec4(0.2, 0.4, 0.6, 1.0); }\n");
  std::unique_ptr<GL::Program> copy = program_for(
      "uniform sampler2D source;\nvoid main() { color = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }\n");
  std::unique_ptr<GL::Mesh> quad = quad_mesh();
  Drawing drawing{*flat, *quad};
  GL::SequenceTemplate sequence_template;
  std::unique_ptr<GL::Renderer> renderer;
  std::unique_ptr<GL::Sequence> built;
  // The peer's objects, made directly.
  Wrap wrap{drawing};
  Copy first_pass{*copy, *quad};
  Copy second_pass{*copy, *quad};
  std::unique_ptr<GL::Sequence> by_hand;

  Scene() {
    colour.storage(GL::RGBA8, size, size, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
    resources.add("_placeholder.png", new GL::Texture2D);
    resources.add("_linear_clamp.samp", new GL::Sampler);
    renderer = std::make_unique<GL::Renderer>();
    Copy::Template::program = copy.get();
    Copy::Template::mesh = quad.get();
    GL::SequenceTemplate::TemplateLoader<GL::Effect>::get_registry().register_type<Wrap::Template>("bench_wrap");
    GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>::get_registry().register_type<Copy::Template>(
        "bench_copy");
    Qel::IO::Memory io(template_text, std::char_traits<char>::length(template_text));
    Qel::DataFile::Parser parser(io, "bench.seq");
    GL::SequenceTemplate::Loader(sequence_template, resources).load(parser);

    GL::SequenceBuilder builder(sequence_template);
    builder.set_renderable("content", drawing);
    built.reset(builder.build_for_framebuffer(framebuffer));

    by_hand = std::make_unique<GL::Sequence>(size, size, builder.create_frame_format());
    by_hand->set_clear_colors({GL::Color(0, 0, 0, 1)});
    by_hand->add_step(GL::Tag(), &wrap);
    by_hand->add_postprocessor(first_pass);
    by_hand->add_postprocessor(second_pass);
    // The driver makes its variants of the programs at the first draws.
    render_frame(*built);
    render_frame(*by_hand);
  }

  void render_frame(GL::Sequence &sequence) {
    renderer->begin();
    renderer->set_framebuffer(&framebuffer);
    sequence.setup_frame(*renderer);
    sequence.render(*renderer, GL::Tag());
    sequence.finish_frame();
    renderer->end();
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void frames(benchmark::State &bench, GL::Sequence &sequence) {
  Scene &s = scene();
  const long created = creations;
  const long allocated = QelBench::allocations;
  for (auto _ : bench)
    s.render_frame(sequence);
  glFinish();
  // Read before the counters' own allocations.
  const long allocations = QelBench::allocations - allocated;
  bench.counters["creations"] = static_cast<double>(creations - created);
  bench.counters["allocations"] = static_cast<double>(allocations);
  if (creations != created)
    bench.SkipWithError("a template created an object during the frames");
  else if (allocations != 0)
    bench.SkipWithError("allocated after the first frame");
}

void BM_SequenceFrame_Built(benchmark::State &bench) { frames(bench, *scene().built); }

void BM_SequenceFrame_ByHand(benchmark::State &bench) { frames(bench, *scene().by_hand); }

// A frame after the first: one clear of the target's colour and depth (a call for each),
// the step's quad and the two passes' quads, nothing created or deleted.
void BM_SequenceFrame_Calls(benchmark::State &bench) {
  const auto calls = QelBench::traced_calls(bench, "BM_SequenceFrame_Calls", "frame", [] {
    Scene &s = scene();
    QelBench::mark_trace("frame");
    s.render_frame(*s.built);
    QelBench::mark_trace("done");
  });
  if (!calls)
    return;
  const int clears = QelBench::count_calls(*calls, "glClear");
  const int draws = QelBench::count_calls(*calls, "glDraw");
  int made = 0;
  for (const char *call : {"glCreate", "glGen", "glTexStorage", "glTextureStorage", "glBufferData", "glDelete"})
    made += QelBench::count_calls(*calls, call);
  bench.counters["clear_calls"] = clears;
  bench.counters["draws"] = draws;
  bench.counters["creations"] = made;
  if (clears != 2 || draws != 3 || made != 0)
    bench.SkipWithError("the frame's calls differ from one clear, three draws and nothing made");
}

}  // namespace

BENCHMARK(BM_SequenceFrame_Built)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequenceFrame_ByHand)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequenceFrame_Calls)->Iterations(1)->Unit(benchmark::kMillisecond);
