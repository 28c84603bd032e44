// Uniform lookups by tag on a linked program of 32 default-block uniforms, beside
// std::lower_bound over a sorted vector of the same tags. Every lookup by tag is also run
// under a counting operator new: any allocation fails the benchmark. Needs an X display
// with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gl/core/device.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace GL = Qel::GL;

namespace {

constexpr int n_uniforms = 32;

std::string uniform_name(int i) {
  char name[16];
  std::snprintf(name, sizeof(name), "factor_%02d", i);
  return name;
}

// Every uniform feeds the colour, so that the driver keeps all of them.
std::string module_source() {
  std::string text = "#version 330\n";
  for (int i = 0; i < n_uniforms; ++i)
    text += "uniform float " + uniform_name(i) + ";\n";
  text += "#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(0.0); }\n"
          "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() {\n  float sum = 0.0;\n";
  for (int i = 0; i < n_uniforms; ++i)
    text += "  sum += " + uniform_name(i) + ";\n";
  return text + "  color = vec4(sum);\n}\n";
}

struct Scene {
  Qel::Graphics::Display display;
  Qel::Graphics::Window window{display, 64, 64};
  GL::Device device{window, options()};
  GL::Program program;
  // The uniforms' tags, sorted, for the peer; and the same tags in a shuffled order, so
  // that both look up the same keys without a predictable pattern.
  std::vector<GL::Tag> sorted;
  std::vector<GL::Tag> queries;

  static Qel::Graphics::GLOptions options() {
    Qel::Graphics::GLOptions o;
    o.core_profile = true;
    o.gl_version = Qel::Graphics::GLVersion(4, 5);
    return o;
  }

  Scene() {
    GL::GlslModule module;
    module.set_source(module_source());
    program.add_stages(module, {});
    for (int i = 0; i < n_uniforms; ++i)
      sorted.push_back(GL::Tag(uniform_name(i)));
    std::sort(sorted.begin(), sorted.end());
    queries = sorted;
    std::shuffle(queries.begin(), queries.end(), std::mt19937(47));
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void BM_UniformLocation_Qel(benchmark::State &state) {
  Scene &s = scene();
  if (s.program.get_reflection().uniforms.size() != n_uniforms)
    state.SkipWithError("the driver dropped uniforms");
  for (auto _ : state)
    for (GL::Tag tag : s.queries)
      benchmark::DoNotOptimize(s.program.get_uniform_location(tag));
  state.SetItemsProcessed(state.iterations() * n_uniforms);
}
BENCHMARK(BM_UniformLocation_Qel);

void BM_UniformLocation_lower_bound(benchmark::State &state) {
  Scene &s = scene();
  for (auto _ : state)
    for (GL::Tag tag : s.queries) {
      auto found = std::lower_bound(s.sorted.begin(), s.sorted.end(), tag);
      benchmark::DoNotOptimize(found != s.sorted.end() && *found == tag ? int(found - s.sorted.begin()) : -1);
    }
  state.SetItemsProcessed(state.iterations() * n_uniforms);
}
BENCHMARK(BM_UniformLocation_lower_bound);

// Every lookup by tag, counting the allocations they make.
void BM_TagLookups_Allocations(benchmark::State &state) {
  Scene &s = scene();
  const long before = QelBench::allocations;
  for (auto _ : state)
    for (GL::Tag tag : s.queries) {
      benchmark::DoNotOptimize(s.program.get_uniform_location(tag));
      benchmark::DoNotOptimize(s.program.get_uniform_binding(tag));
      benchmark::DoNotOptimize(s.program.get_uniform_block_binding(tag));
      benchmark::DoNotOptimize(&s.program.get_uniform_info(tag));
      benchmark::DoNotOptimize(s.program.uses_binding(static_cast<std::int32_t>(tag.id)));
    }
  const long made = QelBench::allocations - before;
  state.counters["allocations"] = static_cast<double>(made);
  if (made)
    state.SkipWithError("lookups by tag allocated");
}
BENCHMARK(BM_TagLookups_Allocations);

}  // namespace
