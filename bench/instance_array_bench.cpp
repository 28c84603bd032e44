// Taking and returning instance places in an array of 1,000 and of 60,000 live instances:
// the free list and the element move make both cost the same per operation (counter
// "x_1000" of the larger run, in processor time, at most 1.5). Each iteration releases one
// place and takes one again, among the same 1,000 places in both arrays and as many times
// in both runs, after a first untimed round: a place picked anywhere among 60,000 would
// measure how far the processor's caches reach rather than the array's work, since the
// places and elements of 60,000 instances are several megabytes. Needs an X display with
// OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/gl_context.h"
#include "bench/support/thread_time.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafile/parser.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/materials/technique.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

const char *const module_text = "import qel_interface;\n"
                                "#pragma QEL stage(vertex)\n"
                                "void main() { gl_Position = vec4(instance_transform[0].xyz, 1.0)*vertex.x; }\n"
                                "#pragma QEL stage(fragment)\n"
                                "layout(location=0) out vec4 frag_color;\n"
                                "void main() { frag_color = vec4(1.0); }\n";

const char *const mesh_text = "vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; };\n"
                              "batch TRIANGLES { indices 0 1 2; };\n";

class Places: public GL::InstanceArrayBase {
public:
  explicit Places(const GL::Object &object) : InstanceArrayBase(object, 112) {}
  using InstanceArrayBase::allocate_index;
  using InstanceArrayBase::release_index;
};

struct Drawn {
  QelBench::GLContext &context = QelBench::gl_context();
  std::unique_ptr<GL::Program> program;
  GL::Technique technique;
  GL::Mesh mesh;
  std::unique_ptr<GL::Object> object;

  Drawn() {
    GL::GlslModule module;
    module.set_source(module_text);
    program = std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
    technique.add_method(GL::Tag()).set_shader_program(program.get());
    Qel::IO::Memory io(mesh_text, std::char_traits<char>::length(mesh_text));
    Qel::DataFile::Parser parser(io, "triangle.mesh");
    GL::Mesh::Loader(mesh).load(parser);
    object = std::make_unique<GL::Object>(&mesh, &technique);
  }
};

Drawn &drawn() {
  static Drawn d;
  return d;
}

constexpr std::size_t churned = 1000;

// Seconds per operation by live count, for the larger run's ratio to the smaller.
std::map<long, double> seconds_per_op;

void BM_InstancePlaces(benchmark::State &bench) {
  Places places(*drawn().object);
  const auto live = static_cast<std::size_t>(bench.range(0));
  std::vector<unsigned> used;
  for (std::size_t i = 0; i < live; ++i)
    used.push_back(places.allocate_index());
  std::size_t k = 0;
  auto churn = [&] {
    // A different place each time, so that the moved element is a different one.
    k = (k * 7919 + 1) % churned;
    places.release_index(used[k]);
    used[k] = places.allocate_index();
    benchmark::DoNotOptimize(used[k]);
  };
  for (std::size_t i = 0; i < churned; ++i)
    churn();
  const double start = QelBench::thread_seconds();
  for (auto _: bench)
    churn();
  double &seconds = seconds_per_op[bench.range(0)];
  seconds = (QelBench::thread_seconds() - start) / static_cast<double>(bench.iterations());
  if (bench.range(0) != 1000 && seconds_per_op.count(1000)) {
    const double ratio = seconds / seconds_per_op[1000];
    bench.counters["x_1000"] = ratio;
    if (ratio > 1.5)
      bench.SkipWithError(("an operation took " + std::to_string(ratio) + " times as long as among 1,000").c_str());
  }
}

}  // namespace

// Fixed iterations: one run each, as many operations in both.
BENCHMARK(BM_InstancePlaces)->Arg(1000)->Arg(60000)->Iterations(20000000);
