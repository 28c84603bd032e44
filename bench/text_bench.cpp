// Setting a text of 1,000 and of 10,000 characters: the time must grow with the length
// alone (the quads join one batch without copying what is there), so the longer text may
// take at most 12 times as long (counter "x_1000" of the longer run, in processor time). The peer lays out the
// same quads at the same pen positions straight into a vertex array and one joined batch.
// Drawing a text of 1,000 characters takes one draw call, counted in a trace of a run
// under apitrace. Needs an X display with OpenGL 4.5 and apitrace (make bench runs it
// under Xvfb).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/api_trace.h"
#include "bench/support/gl_context.h"
#include "bench/support/thread_time.h"
#include "gl/core/batch.h"
#include "gl/core/framebuffer.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/core/vertex_array.h"
#include "gl/materials/technique.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"
#include "gl/render/text.h"
#include "gl/resources/resources.h"
#include "strings/utf8.h"

namespace GL = Qel::GL;

namespace {

// A to Z on a 26-cell sheet, advance 0.6, with a kerning pair.
const GL::Font &font() {
  static const GL::Font f = [] {
    GL::Font font;
    for (unsigned c = 0; c < 26; ++c) {
      GL::Font::Glyph g;
      g.code = 'A' + c;
      g.x1 = static_cast<float>(c) / 26;
      g.x2 = static_cast<float>(c + 1) / 26;
      g.width = 0.5f;
      g.advance = 0.6f;
      font.add_glyph(g);
    }
    font.set_kerning('A', 'V', -0.1f);
    return font;
  }();
  return f;
}

std::string text_of(unsigned length) {
  std::string s;
  for (unsigned i = 0; i < length; ++i)
    s += static_cast<char>('A' + (i * 7) % 26);
  return s;
}

// Seconds per set_text by length, for the longer run's ratio to the shorter.
std::map<long, double> set_text_seconds;

void BM_SetText_Qel(benchmark::State &state) {
  QelBench::gl_context();
  const std::string s = text_of(static_cast<unsigned>(state.range(0)));
  GL::Text text(font());
  Qel::StringCodec::Utf8::Decoder decoder;
  // The mesh's storage grown once, as a text that changes keeps it.
  text.set_text(s, decoder);
  const double start = QelBench::thread_seconds();
  for (auto _: state) {
    text.set_text(s, decoder);
    benchmark::DoNotOptimize(text.get_mesh().get_vertices().get_data_pointer());
  }
  const double elapsed = QelBench::thread_seconds() - start;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  double &seconds = set_text_seconds[state.range(0)];
  seconds = elapsed / static_cast<double>(state.iterations());
  if (state.range(0) == 10000 && set_text_seconds.count(1000)) {
    const double ratio = seconds / set_text_seconds[1000];
    state.counters["x_1000"] = ratio;
    if (ratio > 12)
      state.SkipWithError(("10,000 characters took " + std::to_string(ratio) + " times as long as 1,000").c_str());
  }
}
// Fixed iterations: one run each, whose times the ratio compares.
BENCHMARK(BM_SetText_Qel)->Arg(1000)->Iterations(2000);
BENCHMARK(BM_SetText_Qel)->Arg(10000)->Iterations(200);

void BM_SetText_DirectQuads(benchmark::State &state) {
  QelBench::gl_context();
  const std::string s = text_of(static_cast<unsigned>(state.range(0)));
  for (auto _: state) {
    GL::VertexArray array((GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2));
    // Quads joined by two repeated indices, which keeps every quad at an even position.
    std::vector<unsigned> indices;
    array.reserve(4 * static_cast<unsigned>(s.size()));
    float pen = 0;
    unsigned n = 0;
    for (char ch: s) {
      const float x1 = static_cast<float>(ch - 'A') / 26, x2 = static_cast<float>(ch - 'A' + 1) / 26;
      const float corners[4][4] = {{x1, 1, pen, 1}, {x1, 0, pen, 0}, {x2, 1, pen + 0.5f, 1}, {x2, 0, pen + 0.5f, 0}};
      if (n) {
        indices.push_back(n - 1);
        indices.push_back(n);
      }
      for (const auto &corner: corners) {
        std::memcpy(array.append(), corner, sizeof corner);
        indices.push_back(n++);
      }
      pen += 0.6f;
    }
    GL::Batch strips(GL::TRIANGLE_STRIP);
    strips.append(indices);
    benchmark::DoNotOptimize(strips.get_data_pointer());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetText_DirectQuads)->Arg(1000)->Arg(10000);

// A text of 1,000 characters drawn into a target of its own through a technique that
// samples the font texture.
struct Drawing {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  GL::Texture2D sheet;
  GL::Font sheet_font;
  std::unique_ptr<GL::Program> program;
  GL::Technique technique;
  GL::Texture2D colour;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  std::unique_ptr<GL::Renderer> renderer;
  std::unique_ptr<GL::Text> text;

  Drawing() {
    resources.add("_placeholder.png", new GL::Texture2D);
    resources.add("_linear_clamp.samp", new GL::Sampler);
    sheet.storage(GL::RGBA8, 26, 1, 1);
    sheet_font = font();
    sheet_font.set_texture(&sheet);
    GL::GlslModule module;
    module.set_source("#version 450\n"
                      "#pragma QEL stage(vertex)\n"
                      "layout(location = 0) in vec2 position;\n"
                      "layout(location = 6) in vec2 texcoord;\n"
                      "uniform mat4 world_obj_matrix;\n"
                      "out vec2 uv;\n"
                      "void main() { uv = texcoord; gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
                      "#pragma QEL stage(fragment)\n"
                      "in vec2 uv;\n"
                      "uniform sampler2D font_tex;\n"
                      "out vec4 frag_color;\n"
                      "void main() { frag_color = texture(font_tex, uv); }\n");
    program = std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
    technique.add_method(GL::Tag()).set_shader_program(program.get());
    colour.storage(GL::RGBA8, 64, 64, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
    renderer = std::make_unique<GL::Renderer>();
    text = std::make_unique<GL::Text>(sheet_font, &technique);
    Qel::StringCodec::Utf8::Decoder decoder;
    text->set_text(text_of(1000), decoder);
    draw();
  }

  void draw() {
    renderer->begin();
    renderer->set_framebuffer(&framebuffer);
    text->render(*renderer, GL::Tag());
    renderer->end();
  }
};

void BM_DrawText_Calls(benchmark::State &state) {
  const auto calls = QelBench::traced_calls(state, "BM_DrawText_Calls", "text", [] {
    static Drawing drawing;
    QelBench::mark_trace("text");
    drawing.draw();
    QelBench::mark_trace("done");
  });
  if (!calls)
    return;
  const int draws = QelBench::count_calls(*calls, "glDraw");
  state.counters["draws"] = draws;
  if (draws != 1)
    state.SkipWithError("the text took more than one draw call");
}
BENCHMARK(BM_DrawText_Calls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
