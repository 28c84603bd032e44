// Writing vertices through the vertex builder against a hand-written loop that appends
// the same bytes to the same array.
#include <benchmark/benchmark.h>
#include <cstring>
#include "gl/core/vertex_array_builder.h"

namespace GL = Qel::GL;

namespace {

// Vertices written per iteration in both benchmarks.
constexpr unsigned n_vertices = 100000;

// Eight floats per vertex; the hand-written loop writes them in this order: position, normal,
// texture coordinate.
const GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX3), GL::NORMAL3, GL::TEXCOORD2);

// Cycles through 0 to 0.999 in steps of 0.001; i = 1234 gives 0.234.
float coordinate(unsigned i) {
  return static_cast<float>(i % 1000) * 0.001f;
}

void BM_VertexBuilder_Qel(benchmark::State &state) {
  GL::VertexArray array(format);
  array.reserve(n_vertices);
  for (auto _: state) {
    // Each pass writes from empty into the storage reserved above.
    array.clear();
    GL::VertexArrayBuilder builder(array);
    for (unsigned i = 0; i < n_vertices; ++i) {
      float c = coordinate(i);
      builder.normal(0, c, 1);
      builder.texcoord(c, 1 - c);
      builder.vertex(c, 2 * c, 3 * c);
    }
    // Keeps the written data observable, so the compiler cannot drop the loop.
    benchmark::DoNotOptimize(array.get_data_pointer());
  }
  // Reported as vertices per second.
  state.SetItemsProcessed(state.iterations() * n_vertices);
}
BENCHMARK(BM_VertexBuilder_Qel);

void BM_VertexBuilder_HandWritten(benchmark::State &state) {
  GL::VertexArray array(format);
  array.reserve(n_vertices);
  for (auto _: state) {
    array.clear();
    for (unsigned i = 0; i < n_vertices; ++i) {
      float c = coordinate(i);
      // Same values the builder gets; c = 0.25 gives {0.25, 0.5, 0.75, 0, 0.25, 1, 0.25, 0.75}.
      const float vertex[8] = {c, 2 * c, 3 * c, 0, c, 1, c, 1 - c};
      std::memcpy(array.append(), vertex, sizeof vertex);
    }
    benchmark::DoNotOptimize(array.get_data_pointer());
  }
  state.SetItemsProcessed(state.iterations() * n_vertices);
}
BENCHMARK(BM_VertexBuilder_HandWritten);

}  // namespace
