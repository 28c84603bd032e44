// Glyph quads built through the mesh builder (a triangle strip of four texture
// coordinates and vertices each, joined into one batch by the mesh) against filling the
// same vertex array and joined batch directly. Needs an X display with OpenGL 4.5 (make
// bench runs it under Xvfb): a mesh makes its buffers as it grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>

#include "bench/support/gl_context.h"
#include "gl/core/mesh_builder.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned n_glyphs = 10000;

const GL::VertexFormat format = (GL::VertexFormat(GL::TEXCOORD2), GL::VERTEX2);

void BM_GlyphQuads_MeshBuilder(benchmark::State &state) {
  QelBench::gl_context();
  for (auto _: state) {
    GL::Mesh mesh(format);
    {
      GL::MeshBuilder builder(mesh);
      for (unsigned g = 0; g < n_glyphs; ++g) {
        float x = static_cast<float>(g % 40), y = static_cast<float>(g / 40);
        builder.begin(GL::TRIANGLE_STRIP);
        for (unsigned c = 0; c < 4; ++c) {
          builder.texcoord(static_cast<float>(c & 1), static_cast<float>(c >> 1));
          builder.vertex(x + static_cast<float>(c & 1), y + static_cast<float>(c >> 1));
        }
        builder.end();
      }
    }
    if (mesh.get_batches().size() != 1)
      throw std::logic_error("glyphs were not joined into one batch");
    benchmark::DoNotOptimize(mesh.get_batches()[0].get_data_pointer());
  }
  state.SetItemsProcessed(state.iterations() * n_glyphs);
}
BENCHMARK(BM_GlyphQuads_MeshBuilder);

void BM_GlyphQuads_Direct(benchmark::State &state) {
  QelBench::gl_context();
  for (auto _: state) {
    GL::VertexArray array(format);
    GL::Batch strips(GL::TRIANGLE_STRIP);
    for (unsigned g = 0; g < n_glyphs; ++g) {
      float x = static_cast<float>(g % 40), y = static_cast<float>(g / 40);
      GL::Batch glyph(GL::TRIANGLE_STRIP);
      for (unsigned c = 0; c < 4; ++c) {
        const float vertex[4] = {static_cast<float>(c & 1), static_cast<float>(c >> 1), x + static_cast<float>(c & 1),
                                 y + static_cast<float>(c >> 1)};
        std::memcpy(array.append(), vertex, sizeof vertex);
        glyph.append(4 * g + c);
      }
      strips.append(glyph);
    }
    benchmark::DoNotOptimize(strips.get_data_pointer());
  }
  state.SetItemsProcessed(state.iterations() * n_glyphs);
}
BENCHMARK(BM_GlyphQuads_Direct);

}  // namespace
