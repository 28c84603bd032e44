// Loads a generated timeline of 10,000 scheduled entries (ten bases, each around a repeat
// of 50 cycles of 20 segments): through the sequencer's loader, and as bare statements
// through the parser alone, which is the floor any loader of the same text stands on.
#include <benchmark/benchmark.h>

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "gl/render/view.h"
#include "io/memory.h"

#include <stdexcept>
#include <string>

namespace DemoScene = Qel::DemoScene;

namespace {

struct Marker : DemoScene::Action {
  void validate() const override {}
  class Loader : public Qel::DataFile::DerivedObjectLoader<Marker, DemoScene::Action::Loader> {
  public:
    // No keywords: an empty table of its own.
    Loader(Marker &marker, DemoScene::Demo &demo) : DerivedObjectLoader(marker, demo) {
      set_actions(shared_actions<Loader>());
    }
  };
};

class IdleView : public Qel::GL::View {
public:
  const Qel::GL::Framebuffer &get_target() const override { throw std::logic_error("IdleView::get_target"); }
};

const std::string &timeline() {
  static const std::string text = [] {
    std::string t = "bpm 125;\nmusic \"theme.ogg\";\n";
    for (int b = 0; b < 10; ++b) {
      t += "base " + std::to_string(b * 1000) + " {\n  repeat 0 20 50 {\n";
      for (int s = 0; s < 20; ++s)
        t += "    segment " + std::to_string(s) + " " + std::to_string(s + 1) + " { marker; };\n";
      t += "  };\n};\n";
    }
    return t;
  }();
  return text;
}

void BM_Timeline_Loader(benchmark::State &state) {
  IdleView view;
  Qel::DataFile::Collection resources;
  for (auto _ : state) {
    DemoScene::Demo demo(view, resources);
    demo.get_sequencer().register_action_type<Marker>("marker");
    Qel::IO::Memory io(timeline().data(), timeline().size());
    Qel::DataFile::Parser parser(io, "bench.demo");
    DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
    loader.load(parser);
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Timeline_Loader)->Unit(benchmark::kMillisecond);

void BM_Timeline_Parser(benchmark::State &state) {
  long statements = 0;
  for (auto _ : state) {
    Qel::IO::Memory io(timeline().data(), timeline().size());
    Qel::DataFile::Parser parser(io, "bench.demo");
    while (parser)
      statements += parser.parse().valid;
    benchmark::DoNotOptimize(statements);
  }
  state.counters["entries"] = benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Timeline_Parser)->Unit(benchmark::kMillisecond);

}  // namespace
