// Setting a text of 1,000 and of 10,000 characters: the time must grow with the length
// alone (the quads join one batch without copying what is there), so the longer text may
// take at most about ten times as long. The peer lays out the same quads at the same pen
// positions straight into a vertex array and one joined batch. Needs an X display with
// OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/gl_context.h"
#include "gl/core/batch.h"
#include "gl/core/vertex_array.h"
#include "gl/render/font.h"
#include "gl/render/text.h"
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

void BM_SetText_Qel(benchmark::State &state) {
  QelBench::gl_context();
  const std::string s = text_of(static_cast<unsigned>(state.range(0)));
  GL::Text text(font());
  Qel::StringCodec::Utf8::Decoder decoder;
  for (auto _: state) {
    text.set_text(s, decoder);
    benchmark::DoNotOptimize(text.get_mesh().get_vertices().get_data_pointer());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetText_Qel)->Arg(1000)->Arg(10000);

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

}  // namespace
