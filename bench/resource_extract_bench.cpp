// Handing out a stored 2D texture as a Texture: Collection::extract, which tells the
// stored class by its type record and goes through the item type's extractor, beside a
// plain dynamic_cast of the same pointer. Both count the allocations of their loop. Needs
// an X display with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "bench/support/gl_context.h"
#include "core/refptr.h"
#include "core/variant.h"
#include "gl/core/texture_2d.h"
#include "gl/resources/resources.h"

namespace GL = Qel::GL;

namespace {

// The collection's way: the stored value holds a RefPtr<Texture2D>, asked for as Texture.
void BM_ExtractTexture_Qel(benchmark::State &state) {
  QelBench::gl_context();
  GL::Resources resources;
  resources.add("wall.png", new GL::Texture2D);
  Qel::Variant *stored = resources.find_item("wall.png", nullptr);
  const long before = QelBench::allocations;
  for (auto _: state) {
    benchmark::DoNotOptimize(stored);
    benchmark::DoNotOptimize(resources.extract<GL::Texture>(*stored));
  }
  state.counters["allocations"] = static_cast<double>(QelBench::allocations - before);
}
BENCHMARK(BM_ExtractTexture_Qel);

// The peer: the same object as a Resource pointer, cast across to Texture.
void BM_ExtractTexture_dynamic_cast(benchmark::State &state) {
  QelBench::gl_context();
  GL::Texture2D texture;
  GL::Resource *resource = &texture;
  const long before = QelBench::allocations;
  for (auto _: state) {
    benchmark::DoNotOptimize(resource);
    benchmark::DoNotOptimize(dynamic_cast<GL::Texture *>(resource));
  }
  state.counters["allocations"] = static_cast<double>(QelBench::allocations - before);
}
BENCHMARK(BM_ExtractTexture_dynamic_cast);

}  // namespace
